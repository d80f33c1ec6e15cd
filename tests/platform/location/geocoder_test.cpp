#include "platform/location/Geocoder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using platform::Geocoder;
using platform::Placemarks;

// The coordinate texts of the two GPS fixtures as the list filling makes them, and where the
// gazetteer puts them.
TEST(GeocoderTest, EachGpsFixtureGivesItsNearestCity)
{
    struct Case {
        const char* address;
        const char* name;
        const char* locality;
        const char* country;
    };
    const Case cases[] = {
        // jpeg_fujifilm_s2pro_gps_iptc.jpg: 51°50'48" N, 3°20'16.2" W, 11 km from Merthyr Tydfil.
        {"51.846666666666664N 3.337833333333333W", "Merthyr Tydfil", "Wales", "United Kingdom"},
        // jpeg_sony_dsc-hx5v_gps.jpg: 51°46'43.01" N, 8°21'56.3" E, 5.5 km from Rietberg.
        {"51.778615N 8.365638055555555E", "Rietberg", "North Rhine-Westphalia", "Germany"},
        // Signed degrees without letters: Helsinki.
        {"60.1699 24.9384", "Helsinki", "Uusimaa", "Finland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const Placemarks answer = Geocoder::placemarksFor(QString::fromLatin1(c.address));
        ASSERT_EQ(answer.size(), 1);
        EXPECT_EQ(answer[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(answer[0].locality, QString::fromUtf8(c.locality));
        EXPECT_EQ(answer[0].country, QString::fromUtf8(c.country));
    }
}

// No city within reach, or no position at all: no placemark.
TEST(GeocoderTest, SeaAndTextsThatAreNoPositionGiveNoPlacemark)
{
    const char* const addresses[] = {
        "0N 30W",                 // the middle of the Atlantic
        "-60 -140",               // the Southern Ocean
        "90N 0E",                 // the North Pole
        "",
        "51.84N",                 // one coordinate only
        "51.84N 3.33W 7",         // an extra part
        "51,84N 3,33W",           // a decimal comma
        "1.234.5N 3W",            // a group separator
        "91N 3W",                 // beyond the pole
        "51N 181E",
        "nanN 3W",
        "infN 3W",
        "51X 3W",                 // not a hemisphere
        "51S3W",
    };
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(Geocoder::placemarksFor(QString::fromLatin1(address)).isEmpty());
    }
}

TEST(GeocoderTest, ParsesTheHemisphereLettersAsSigns)
{
    struct Case {
        const char* address;
        double latitude;
        double longitude;
    };
    const Case cases[] = {
        {"60.1699N 24.9384E", 60.1699, 24.9384},
        {"33.86S 151.2E", -33.86, 151.2},
        {"51.8N 3.3W", 51.8, -3.3},
        {"-33.86 -70.5", -33.86, -70.5},
        {".5n 1.e", 0.5, 1.0},
        {"  10N   20E ", 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        double latitude = 0, longitude = 0;
        ASSERT_TRUE(Geocoder::parseCoordinates(QString::fromLatin1(c.address), &latitude, &longitude));
        EXPECT_DOUBLE_EQ(latitude, c.latitude);
        EXPECT_DOUBLE_EQ(longitude, c.longitude);
    }
}

// Across the date line the nearest city is found on the other side of it.
TEST(GeocoderTest, NearestCityAcrossTheDateLine)
{
    const Placemarks answer = Geocoder::placemarksAt(-18.1416, 178.4419);  // Suva, Fiji
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(answer[0].country, QStringLiteral("Fiji"));
}

TEST(GeocoderTest, AnswersLaterOnTheEventLoopAndDropsAnswersForAGoneContext)
{
    ASSERT_TRUE(Geocoder::available());
    auto context = std::make_unique<QObject>();
    Placemarks answer;
    bool answered = false;
    Geocoder::geocodeAddressString(QStringLiteral("60.1699N 24.9384E"), context.get(), [&](const Placemarks& p) {
        answer = p;
        answered = true;
    });
    EXPECT_FALSE(answered);  // never within the call
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(answer[0].name, QStringLiteral("Helsinki"));

    // A window that closes before the answer: the answer never arrives.
    auto closing = std::make_unique<QObject>();
    bool late = false;
    Geocoder::geocodeAddressString(QStringLiteral("60.1699N 24.9384E"), closing.get(), [&](const Placemarks&) { late = true; });
    closing.reset();
    // A later request on a live context is answered after the dropped one would have been.
    bool after = false;
    Geocoder::geocodeAddressString(QStringLiteral("0N 30W"), context.get(), [&](const Placemarks& p) {
        after = true;
        EXPECT_TRUE(p.isEmpty());
    });
    QTRY_VERIFY_WITH_TIMEOUT(after, 10000);
    EXPECT_FALSE(late);
}

TEST(GeocoderTest, AnAnswerTakesWellUnderAMillisecondOnceIndexed)
{
    Geocoder::prepareIndex();
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    constexpr int kQuestions = 2000;
    for (long long i = 0; i < kQuestions; ++i) {
        const double latitude = -60.0 + static_cast<double>(i * 7919 % 12000) / 100.0;
        const double longitude = -180.0 + static_cast<double>(i * 104729 % 36000) / 100.0;
        found += Geocoder::placemarksAt(latitude, longitude).size();
    }
    const double perAnswerMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kQuestions;
    EXPECT_GT(found, 0);
    EXPECT_LT(perAnswerMs, 0.5);
}
