/*
 * Tests the path from image metadata to place name. addressOf flattens a fixture and builds the
 * position text from its GPS items. platform::Geocoder receives that text, and its callback passes
 * the placemarks to MyCLGeocodeCompletionHandlerMBS, whose AnnaPaikkatieto returns the place text.
 * The second test calls Event_Completed directly to show that an empty result keeps the last text.
 * The locale override is set for each locale pass and cleared at the end.
 */
#include "info/EfixLuokka.h"
#include "info/MetadataFlattener.h"
#include "info/MyCLGeocodeCompletionHandlerMBS.h"
#include "platform/base/NumberFormat.h"
#include "platform/location/Geocoder.h"
#include "support/TestEnvironment.h"

#include <QLocale>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The address text the list filling sends: latitude, its letter, a blank, longitude, its letter.
QString addressOf(const QString& fixture)
{
    MetadataFlattener flattener;
    flattener.TuoTiedot(testenv::fixture(fixture));
    // Missing reference letters stay empty, so the address would be, for example, "60.1 24.9". A
    // missing coordinate returns an empty address instead.
    QString latitude, longitude, latitudeRef, longitudeRef;
    for (const EfixLuokka& item : flattener.EfixTiedot) {
        const QString key = item.Key.toString();
        if (key == QLatin1String("Latitude")) latitude = item.PalautaArvo();
        else if (key == QLatin1String("Longitude")) longitude = item.PalautaArvo();
        else if (key == QLatin1String("LatitudeRef")) latitudeRef = item.PalautaArvo();
        else if (key == QLatin1String("LongitudeRef")) longitudeRef = item.PalautaArvo();
    }
    if (latitude.isEmpty() || longitude.isEmpty()) return QString();
    // Traced: Latitude "51.846666666666664" plus "N", a blank, then "3.337833333333333" plus "W".
    return latitude + latitudeRef + QLatin1Char(' ') + longitude + longitudeRef;
}

} // namespace

// Each GPS fixture's position, as the list shows it in any locale, reaches the geocoder and comes
// back as its place text; a fixture without a position sends nothing.
TEST(PlaceNameTest, EachGpsFixtureGivesItsPlaceInEveryLocale)
{
    struct Case {
        const char* fixture;
        const char* address;
        const char* place;
    };
    const Case cases[] = {
        {"jpeg_fujifilm_s2pro_gps_iptc.jpg", "51.846666666666664N 3.337833333333333W", "Merthyr Tydfil, Wales, United Kingdom"},
        {"jpeg_sony_dsc-hx5v_gps.jpg", "51.778615N 8.365638055555555E", "Rietberg, North Rhine-Westphalia, Germany"},
        {"jpeg_canon_eos_d60_300dpi.jpg", "", ""},
    };
    for (const char* locale : {"en_US", "fi_FI", "de_DE"}) {
        // The expected addresses are the same under every locale, so the coordinate text keeps "."
        // as its decimal separator even where the locale uses a comma.
        platform::NumberFormat::setLocaleOverride(QLocale(QString::fromLatin1(locale)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.fixture);
            const QString address = addressOf(QString::fromLatin1(c.fixture));
            EXPECT_EQ(address, QString::fromLatin1(c.address));
            if (address.isEmpty()) continue;
            auto window = std::make_unique<QObject>();
            MyCLGeocodeCompletionHandlerMBS handler;
            bool answered = false;
            // window is passed as the callback's context object. The answer arrives later through
            // the event loop, which is why the handler is still empty on the next check.
            platform::Geocoder::geocodeAddressString(address, window.get(), [&](const platform::Placemarks& placemarks) {
                handler.Event_Completed(placemarks);
                answered = true;
            });
            EXPECT_TRUE(handler.AnnaPaikkatieto().isEmpty());
            // Processes events for up to 10 seconds until the callback has run.
            QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
            EXPECT_EQ(handler.AnnaPaikkatieto(), QString::fromUtf8(c.place));
        }
    }
    platform::NumberFormat::clearLocaleOverride();
}

// Event_Completed keeps the last placemark of a non-empty list, joining its three fields with ", "
// and keeping empty fields as empty slots, so {"B", "", "D"} gives "B, , D". An empty list leaves
// the previous text as it was.
TEST(PlaceNameTest, TheLastPlacemarkStandsAndNoneChangesNothing)
{
    MyCLGeocodeCompletionHandlerMBS handler;
    EXPECT_EQ(handler.AnnaPaikkatieto(), QString());
    handler.Event_Completed({});
    EXPECT_EQ(handler.AnnaPaikkatieto(), QString());
    handler.Event_Completed({{QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("C")},
                             {QStringLiteral("B"), QString(), QStringLiteral("D")}});
    EXPECT_EQ(handler.AnnaPaikkatieto(), QStringLiteral("B, , D"));
    handler.Event_Completed({{QString(), QString(), QString()}});
    EXPECT_EQ(handler.AnnaPaikkatieto(), QStringLiteral(", , "));
    handler.Event_Completed({});
    EXPECT_EQ(handler.AnnaPaikkatieto(), QStringLiteral(", , "));
}
