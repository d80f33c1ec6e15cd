// The information window driven as a user meets it: its design, the list filled from the image
// window's document for every fixture, the summary strip and compass checked on grabbed frames, the
// copy item, the place name, the map embedded under the splitter, and the stored geometry.
#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "info/CCkartta.h"
#include "info/EfixTietoKangasLuokka.h"
#include "info/InfoIkkuna.h"
#include "info/MetadataFlattener.h"
#include "info/MyCLGeocodeCompletionHandlerMBS.h"
#include "info/TermiModule.h"
#include "platform/base/Localization.h"
#include "platform/base/NumberFormat.h"
#include "platform/location/Geocoder.h"
#include "platform/location/MapView.h"
#include "platform/shell/PointerButtons.h"
#include "platform/shell/Splitter.h"
#include "platform/shell/Window.h"
#include "services/SharedState.h"
#include "support/MapTestSupport.h"
#include "support/TestEnvironment.h"
#include "services/Settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

class TestState : public SharedState {
public:
    TestState() = default;
};

using Row = QStringList;

QList<Row> rowsOf(QTreeWidget* list)
{
    QList<Row> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        rows << Row{item->text(0), item->text(1), item->text(2)};
    }
    return rows;
}

// The rows the data classes give for a file, in collection order.
QList<Row> expectedRows(const QString& path)
{
    MetadataFlattener flattener;
    flattener.TuoTiedot(path);
    QList<Row> rows;
    for (const EfixLuokka& item : flattener.EfixTiedot) {
        if (item.Value.type() == QVariant::ByteArray) continue;
        const QString key = item.Key.toString();
        rows << Row{item.IsanNimi, TermiModule::PalautaLuettavaKeyNimi(key), TermiModule::ArvonSelitykset(key, item.PalautaArvo())};
    }
    return rows;
}

bool isRed(const QColor& c)
{
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}

// The direction in degrees, clockwise from up, of the red pixels around (cx, cy).
double needleDirection(const QImage& frame, int cx, int cy, int* count)
{
    double sx = 0, sy = 0;
    *count = 0;
    for (int y = cy - 13; y <= cy + 13; ++y) {
        for (int x = cx - 13; x <= cx + 13; ++x) {
            if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) continue;
            if (!isRed(frame.pixelColor(x, y))) continue;
            sx += x - cx;
            sy += y - cy;
            ++*count;
        }
    }
    double degrees = std::atan2(sx, -sy) * 180.0 / M_PI;
    if (degrees < 0) degrees += 360;
    return degrees;
}

// A drag of the bar with the left button, by dy points.
void dragBar(QWidget* bar, int dy)
{
    const QPoint from(300, 6);
    const QPoint to(300, 6 + dy);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
}

double angleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

class InfoIkkunaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::NetworkGuard::clear();
        platform::Localization::setForcedLanguage(QStringLiteral("en"));
        platform::NumberFormat::setLocaleOverride(QLocale(QLocale::English, QLocale::UnitedStates));
        TermiModule::AlustaDesimaaliluvut();
        ASSERT_TRUE(server.isListening());
        server.setColour(QStringLiteral("tiles"), QColor(230, 200, 120));
        url = std::make_unique<maptest::TileUrlOverride>(server.urlTemplate(QStringLiteral("tiles")));
        state = std::make_unique<TestState>();
    }
    void TearDown() override
    {
        platform::PointerButtons::setOverride(-1);
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (info) info->close();
        if (host) host->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
        url.reset();
        TermiModule::resetTableForTests();
        platform::NumberFormat::clearLocaleOverride();
        platform::Localization::setForcedLanguage(QString());
        EXPECT_TRUE(testenv::NetworkGuard::refused().isEmpty()) << s(testenv::NetworkGuard::refused().join(", "));
    }

    // An image window of the file (a window with its canvas) and its information window, created,
    // placed and fed as the Info command does.
    InfoIkkuna* open(const QString& fixtureName)
    {
        const QString path = testenv::fixture(fixtureName);
        host = new platform::Window();
        document = new ImageDocument(host);
        auto* canvas = new KuvaMittaKangas(document, host);
        host->setCentralWidget(canvas);
        canvas->TuoKuva(path);
        info = new InfoIkkuna();
        info->setContentSize(600, 600);
        info->setKohde(host, document);
        info->TuoTiedot(path);
        info->show();
        return info;
    }

    // A window fed with items made by hand.
    InfoIkkuna* openWith(const QList<EfixLuokka>& items)
    {
        info = new InfoIkkuna();
        info->setEfixTiedot(items);
        info->EfixitTauluun();
        info->show();
        return info;
    }

    static EfixLuokka item(const QString& group, const QString& key, const QVariant& value)
    {
        EfixLuokka e;
        e.IsanNimi = group;
        e.Key = key;
        e.Value = value;
        return e;
    }

    // Waits until every geocoding answer asked for so far on the window has been delivered: the
    // answers come in the order asked, so a later question's answer comes after them.
    static void waitForGeocoder(InfoIkkuna* w)
    {
        bool answered = false;
        platform::Geocoder::geocodeAddressString(QStringLiteral("0N 0E"), w, [&](const platform::Placemarks&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    }

    testenv::LoopbackTileServer server;
    std::unique_ptr<maptest::TileUrlOverride> url;
    std::unique_ptr<TestState> state;
    QPointer<platform::Window> host;
    QPointer<ImageDocument> document;
    QPointer<InfoIkkuna> info;
};

TEST_F(InfoIkkunaTest, DesignControlsAndStoredColumnWidths)
{
    state->InfoListanPalstaleveydet.clear();
    InfoIkkuna* w = openWith({});
    EXPECT_EQ(s(w->windowTitle()), "Info");
    EXPECT_EQ(w->contentWidth(), 600);
    EXPECT_EQ(w->contentHeight(), 600);
    EXPECT_EQ(w->minimumSize(), QSize(64, 64));
    EXPECT_EQ(w->Listbox1()->geometry(), QRect(0, 69, 600, 531));
    EXPECT_EQ(w->Canvas1()->geometry(), QRect(0, 0, 600, 70));
    EXPECT_EQ(w->imSplitter1()->geometry(), QRect(-36, -55, 600, 8));
    EXPECT_EQ(w->Listbox1()->columnCount(), 3);
    QTreeWidgetItem* header = w->Listbox1()->headerItem();
    EXPECT_EQ(s(header->text(0)), "Tag Group");
    EXPECT_EQ(s(header->text(1)), "Tag Name");
    EXPECT_EQ(s(header->text(2)), "Value");
    EXPECT_EQ(w->Listbox1()->header()->sectionSize(0), 90);
    EXPECT_EQ(w->Listbox1()->header()->sectionSize(1), 180);
    EXPECT_TRUE(w->Listbox1()->header()->stretchLastSection());
    EXPECT_EQ(s(w->columnWidthText()), "90,180,*");
    EXPECT_TRUE(w->Timer1()->isActive());
    EXPECT_TRUE(w->Timer2()->isActive());
    EXPECT_EQ(w->Timer1()->interval(), 1000);
    EXPECT_EQ(w->Timer2()->interval(), 1000);
    EXPECT_TRUE(w->KokonaanAvattu());
    EXPECT_TRUE(w->AvaaKarttaJokaTapauksessa());
    EXPECT_NE(w->g(), nullptr);
    EXPECT_NE(w->c(), nullptr);
    EXPECT_EQ(w->Listbox1()->topLevelItemCount(), 0);

    // The user's widths go to the shared state when the window closes, and the next window opens
    // with them.
    w->Listbox1()->header()->resizeSection(0, 120);
    w->Listbox1()->header()->resizeSection(1, 150);
    w->close();
    EXPECT_EQ(s(state->InfoListanPalstaleveydet), "120,150,*");
    InfoIkkuna* next = openWith({});
    EXPECT_EQ(next->Listbox1()->header()->sectionSize(0), 120);
    EXPECT_EQ(next->Listbox1()->header()->sectionSize(1), 150);
}

// For every fixture the list shows one row per item that is not raw bytes, with the item's group,
// readable name and explained value, ordered by the name column; the values that exiftool gives for
// the main camera tags are among them.
TEST_F(InfoIkkunaTest, EveryFixtureListsItsItemsAsTheReferenceNamesThem)
{
    struct Named {
        const char* group;
        const char* name;
        const char* exiftool;
    };
    const Named named[] = {
        {"{TIFF}", "Make", "EXIF:Make"},
        {"{TIFF}", "Model", "EXIF:Model"},
        {"{TIFF}", "Software", "EXIF:Software"},
        {"{Exif}", "F Number", "EXIF:FNumber"},
        {"{Exif}", "Focal Length", "EXIF:FocalLength"},
        {"{GPS}", "Latitude", "EXIF:GPSLatitude"},
        {"{GPS}", "Longitude", "EXIF:GPSLongitude"},
        {"{GPS}", "Latitude Ref", "EXIF:GPSLatitudeRef"},
        {"Image", "Pixel Width", "File:ImageWidth"},
        {"Image", "Pixel Height", "File:ImageHeight"},
    };
    const QStringList fixtures = QDir(testenv::fixture(QString())).entryList({QStringLiteral("*.exiftool.json")});
    ASSERT_GE(fixtures.size(), 13);
    for (const QString& reference : fixtures) {
        const QString fixtureName = reference.chopped(int(qstrlen(".exiftool.json")));
        SCOPED_TRACE(s(fixtureName));
        InfoIkkuna* w = open(fixtureName);
        const QList<Row> shown = rowsOf(w->Listbox1());
        QList<Row> expected = expectedRows(testenv::fixture(fixtureName));
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.size(), expected.size());
        for (const Row& row : expected) EXPECT_TRUE(shown.contains(row)) << s(row.join(QStringLiteral(" / ")));
        for (int i = 1; i < shown.size(); ++i) EXPECT_LE(shown.at(i - 1).at(1), shown.at(i).at(1));

        QFile file(testenv::fixture(reference));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).array().first().toObject();
        for (const Named& n : named) {
            if (!json.contains(QLatin1String(n.exiftool))) continue;
            const QJsonValue theirs = json.value(QLatin1String(n.exiftool));
            bool found = false;
            for (const Row& row : shown) {
                if (row.at(0) != QLatin1String(n.group) || row.at(1) != QLatin1String(n.name)) continue;
                if (theirs.isDouble()) found = std::fabs(row.at(2).section(QLatin1Char(' '), 0, 0).toDouble() - theirs.toDouble()) < 1e-6;
                else found = row.at(2).trimmed() == theirs.toString().trimmed();
                if (found) break;
            }
            EXPECT_TRUE(found) << n.exiftool;
        }
        w->close();
        host->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The strip of a camera file with a position: its fields, the texts at their places, ink where each
// text is drawn on the grabbed frame and none where nothing is.
TEST_F(InfoIkkunaTest, SummaryStripShowsTheCameraSettingsOnTheGrabbedFrame)
{
    InfoIkkuna* w = open(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg"));
    EfixTietoKangasLuokka* strip = w->Canvas1();
    EXPECT_EQ(s(strip->FLuku()), "3.5");
    EXPECT_EQ(strip->SuljinNopeus(), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("250")}));
    EXPECT_EQ(s(strip->Herkkyys()), "125");
    EXPECT_EQ(s(strip->PolttoValiOikea()), "4.25");
    EXPECT_EQ(s(strip->Valmistaja()), "SONY");
    EXPECT_EQ(s(strip->Model()), "DSC-HX5V");
    EXPECT_EQ(s(strip->Latitude()), "51.778615");
    EXPECT_EQ(s(strip->LatitudeRef()), "N");
    EXPECT_EQ(s(strip->LongitudeRef()), "E");
    EXPECT_TRUE(strip->KompassisuuntaLoytyi());
    EXPECT_DOUBLE_EQ(strip->Kompassisuunta(), 46.5);
    EXPECT_EQ(w->Latti(), strip->Latitude());
    EXPECT_EQ(w->Longi(), strip->Longitude());

    const EfixTietoKangasLuokka::Piirros p = strip->piirros();
    QStringList texts;
    for (const auto& t : p.texts) texts << t.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("ƒ 3.5")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("250")));
    EXPECT_TRUE(texts.contains(QStringLiteral("sec")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ISO 125")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Focal Length: 4.25 mm")));
    EXPECT_TRUE(texts.contains(QStringLiteral("SONY   DSC-HX5V")));
    EXPECT_TRUE(texts.contains(QStringLiteral("GPS 51.778615N ") + strip->Longitude() + QStringLiteral("E")));
    EXPECT_TRUE(p.fractionBar);
    EXPECT_TRUE(p.compass);

    const QImage frame = w->centralWidget()->grab(QRect(0, 0, 600, 70)).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor background = frame.pixelColor(2, 2);
    auto inkIn = [&](const QRect& area) {
        int ink = 0;
        for (int y = std::max(0, area.top()); y <= std::min(69, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(599, area.right()); ++x)
                ink += frame.pixelColor(x, y) != background ? 1 : 0;
        return ink;
    };
    for (const auto& t : p.texts) {
        if (t.text.isEmpty()) continue;
        SCOPED_TRACE(s(t.text));
        const QRectF box = QFontMetricsF(EfixTietoKangasLuokka::font(t.pixelSize)).tightBoundingRect(t.text).translated(t.at);
        EXPECT_GT(inkIn(box.toAlignedRect()), 3);
    }
    EXPECT_EQ(inkIn(QRect(150, 40, 40, 8)), 0);
    // The place name arrives with the poll and is drawn at (400, 64).
    QTRY_VERIFY_WITH_TIMEOUT(!w->c()->AnnaPaikkatieto().isEmpty(), 10000);
    w->Timer1_Action();
    EXPECT_EQ(s(strip->Paikkatieto()), "Rietberg, North Rhine-Westphalia, Germany");
    EXPECT_FALSE(w->Timer1()->isActive());
    const QImage withPlace = w->centralWidget()->grab(QRect(0, 0, 600, 70)).toImage().convertToFormat(QImage::Format_RGB32);
    int placeInk = 0;
    for (int y = 56; y < 66; ++y)
        for (int x = 400; x < 500; ++x) placeInk += withPlace.pixelColor(x, y) != background ? 1 : 0;
    EXPECT_GT(placeInk, 20);
}

// The needle points along the image direction, clockwise from north, on the grabbed strip.
TEST_F(InfoIkkunaTest, CompassNeedlePointsAlongTheImageDirection)
{
    InfoIkkuna* w = openWith({});
    EfixTietoKangasLuokka* strip = w->Canvas1();
    strip->setLatitude(QStringLiteral("60.16985"));
    strip->setLongitude(QStringLiteral("24.93838"));
    strip->setKompassisuuntaLoytyi(true);
    for (double direction : {0.0, 46.5, 90.0, 180.0, 270.0, 315.0}) {
        SCOPED_TRACE(direction);
        strip->setKompassisuunta(direction);
        const QImage frame = strip->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        const double shown = needleDirection(frame, 382, 58, &count);
        EXPECT_GT(count, 8);
        EXPECT_LT(angleBetween(shown, direction), 12.0) << shown;
    }
    // Without a position there is no compass, and no red.
    strip->setLatitude({});
    int count = 0;
    needleDirection(strip->grab().toImage(), 382, 58, &count);
    EXPECT_EQ(count, 0);
}

// The image direction is the item's number in every locale: "46,5" in a Finnish list is 46.5.
TEST_F(InfoIkkunaTest, ImageDirectionIsTheNumberInEveryLocale)
{
    for (const char* locale : {"en_US", "fi_FI", "de_DE"}) {
        SCOPED_TRACE(locale);
        platform::NumberFormat::setLocaleOverride(QLocale(QString::fromLatin1(locale)));
        InfoIkkuna* w = open(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg"));
        EXPECT_DOUBLE_EQ(w->Canvas1()->Kompassisuunta(), 46.5);
        EXPECT_TRUE(w->Canvas1()->KompassisuuntaLoytyi());
        // Coordinates keep "." whatever the locale; the aperture has the locale's separator.
        EXPECT_EQ(s(w->Canvas1()->Latitude()), "51.778615");
        EXPECT_EQ(s(w->Canvas1()->FLuku()), std::string("3") + s(platform::NumberFormat::decimalSeparator()) + "5");
        EXPECT_EQ(w->Canvas1()->SuljinNopeus().at(2), QStringLiteral("250"));
        w->close();
        host->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A phone's file as the list and the strip show it: the APEX shutter speed and aperture as the time
// and the f-number they stand for, a firmware version that begins with digits, lists of fractions
// and the texts that Windows and DNG writers store as bytes, all in full.
TEST_F(InfoIkkunaTest, ApexValuesVersionTextsFractionListsAndByteTextsAreShownInFull)
{
    InfoIkkuna* w = open(QStringLiteral("jpeg_apex_firmware_lists_byte_texts.jpg"));
    const QList<Row> shown = rowsOf(w->Listbox1());
    const Row expected[] = {
        {"{Exif}", "Shutter Speed Value", "10.727 (1/1695 sec)"},
        {"{Exif}", "Aperture Value", "F/16"},
        {"{Exif}", "Exposure Time", ".000589970501475 (1/1695 sec)"},
        {"{Exif}", "F Number", "16"},
        {"{TIFF}", "Software", "32.1.A.1.185_0_f500"},
        {"{TIFF}", "White Point", "0.313  |  0.329"},
        {"{TIFF}", "Primary Chromaticities", "0.64  |  0.33  |  0.3  |  0.6  |  0.15  |  0.06"},
        {"{TIFF}", "XPTitle", QString::fromUtf8("Järvi at dusk")},
        {"{TIFF}", "XPComment", "Shot on a phone; 1/1695 s at f/16"},
        {"{TIFF}", "XPAuthor", "Aino Example"},
        {"{TIFF}", "XPKeywords", QString::fromUtf8("kesä;järvi")},
        {"{TIFF}", "XPSubject", "Evening light"},
        {"{TIFF}", "OriginalRawFileName", "DSC01695.ARW"},
        {"{TIFF}", "Profile Name", "Camera Neutral"},
    };
    for (const Row& row : expected) EXPECT_TRUE(shown.contains(row)) << s(row.join(QStringLiteral(" / ")));

    // The strip takes the same value texts: the whole version, the byte-stored profile name.
    EfixTietoKangasLuokka* strip = w->Canvas1();
    EXPECT_EQ(s(strip->Ohjelma()), "32.1.A.1.185_0_f500");
    EXPECT_EQ(s(strip->ICCprofiili()), "Camera Neutral");
    EXPECT_EQ(s(strip->FLuku()), "16");
    EXPECT_EQ(strip->SuljinNopeus(), (QStringList{QString(), QStringLiteral("1"), QStringLiteral("1695")}));
    QStringList texts;
    for (const auto& t : strip->piirros().texts) texts << t.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("32.1.A.1.185_0_f500"))) << s(texts.join(QStringLiteral(" / ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Camera Neutral")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ƒ 16")));
}

// Right-clicking the GPS text offers "Copy" with the coordinates, which puts them on the clipboard;
// right-clicking elsewhere offers nothing.
TEST_F(InfoIkkunaTest, CopyPutsTheCoordinatesOnTheClipboard)
{
    InfoIkkuna* w = open(QStringLiteral("jpeg_fujifilm_s2pro_gps_iptc.jpg"));
    EfixTietoKangasLuokka* strip = w->Canvas1();
    strip->grab();  // a paint measures the GPS text
    ASSERT_GT(strip->gpsrimpsunpituus(), 50);
    QApplication::clipboard()->clear();

    auto rightClick = [&](const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    EXPECT_EQ(rightClick(QPoint(100, 40)), nullptr);
    EXPECT_EQ(rightClick(QPoint(520, 30)), nullptr);
    QMenu* menu = rightClick(QPoint(520, 15));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    const QString expected = strip->Latitude() + QLatin1Char(' ') + strip->Longitude();
    EXPECT_EQ(s(menu->actions().first()->text()), "Copy " + s(expected));
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_EQ(s(QApplication::clipboard()->text()), s(expected));
    EXPECT_EQ(s(expected), "51.846666666666664 3.337833333333333");
}

// Each GPS fixture's place name reaches the strip through the poll; a position at sea, and an image
// without a position, leave it empty, and the poll stops at once for the latter.
TEST_F(InfoIkkunaTest, PlaceNameOfEachPositionAndNoneAtSeaOrWithoutAFix)
{
    struct Case {
        const char* fixture;
        const char* place;
    };
    for (const Case& c : {Case{"jpeg_fujifilm_s2pro_gps_iptc.jpg", "Merthyr Tydfil, Wales, United Kingdom"},
                          Case{"jpeg_sony_dsc-hx5v_gps.jpg", "Rietberg, North Rhine-Westphalia, Germany"}}) {
        SCOPED_TRACE(c.fixture);
        InfoIkkuna* w = open(QString::fromLatin1(c.fixture));
        EXPECT_TRUE(w->Canvas1()->Paikkatieto().isEmpty());
        // The real timer brings it in.
        QTRY_COMPARE_WITH_TIMEOUT(w->Canvas1()->Paikkatieto(), QString::fromUtf8(c.place), 10000);
        EXPECT_FALSE(w->Timer1()->isActive());
        w->close();
        host->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // In the middle of the Atlantic: asked, answered with no place, the strip's place line empty.
    InfoIkkuna* sea = openWith({item(QStringLiteral("{GPS}"), QStringLiteral("Latitude"), 30.5),
                                item(QStringLiteral("{GPS}"), QStringLiteral("LatitudeRef"), QStringLiteral("N")),
                                item(QStringLiteral("{GPS}"), QStringLiteral("Longitude"), 40.25),
                                item(QStringLiteral("{GPS}"), QStringLiteral("LongitudeRef"), QStringLiteral("W"))});
    waitForGeocoder(sea);
    sea->Timer1_Action();
    EXPECT_TRUE(sea->c()->AnnaPaikkatieto().isEmpty());
    EXPECT_TRUE(sea->Canvas1()->Paikkatieto().isEmpty());
    EXPECT_TRUE(sea->Timer1()->isActive());  // it goes on polling for an answer that has no place
    sea->close();

    // No fix: nothing asked, the poll ends at its first tick.
    InfoIkkuna* none = open(QStringLiteral("jpeg_canon_eos_d60_300dpi.jpg"));
    waitForGeocoder(none);
    none->Timer1_Action();
    EXPECT_FALSE(none->Timer1()->isActive());
    EXPECT_TRUE(none->Canvas1()->Paikkatieto().isEmpty());
    EXPECT_TRUE(none->c()->AnnaPaikkatieto().isEmpty());
}

// A second after opening the map is embedded under the strip, the list moves down to 381 and the
// splitter bar lies between them; southern and western coordinates reach the map signed.
TEST_F(InfoIkkunaTest, MapIsEmbeddedUnderTheStripWithTheSplitterAboveTheList)
{
    struct Case {
        const char* latRef;
        const char* lonRef;
        const char* lat;
        const char* lon;
    };
    for (const Case& c : {Case{"N", "E", "60.16985", "24.93838"}, Case{"S", "W", "-60.16985", "-24.93838"},
                          Case{"", "", "60.16985", "24.93838"}}) {
        SCOPED_TRACE(std::string(c.latRef) + c.lonRef);
        InfoIkkuna* w = openWith({item(QStringLiteral("{GPS}"), QStringLiteral("Latitude"), 60.16985),
                                  item(QStringLiteral("{GPS}"), QStringLiteral("LatitudeRef"), QString::fromLatin1(c.latRef)),
                                  item(QStringLiteral("{GPS}"), QStringLiteral("Longitude"), 24.93838),
                                  item(QStringLiteral("{GPS}"), QStringLiteral("LongitudeRef"), QString::fromLatin1(c.lonRef))});
        ASSERT_TRUE((w->kartta() == nullptr));
        w->Timer2_Action();
        EXPECT_FALSE(w->Timer2()->isActive());
        ASSERT_FALSE((w->kartta() == nullptr));
        EXPECT_EQ(s(w->kartta()->Latti()), c.lat);
        EXPECT_EQ(s(w->kartta()->Longi()), c.lon);
        EXPECT_EQ(w->kartta()->KohdeInfoIkkuna().data(), w);
        EXPECT_EQ(w->kartta()->geometry(), QRect(0, 69, 600, 300));
        EXPECT_EQ(w->imSplitter1()->geometry(), QRect(0, 368, 600, 12));
        EXPECT_EQ(w->Listbox1()->geometry(), QRect(0, 381, 600, 219));
        EXPECT_TRUE(w->kartta()->isVisible());
        EXPECT_EQ(w->imSplitter1()->controlsBefore(), (QVector<QWidget*>{w->kartta()}));
        EXPECT_EQ(w->imSplitter1()->controlsAfter(), (QVector<QWidget*>{w->Listbox1()}));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Without a position the map comes all the same, with empty coordinates.
    InfoIkkuna* w = open(QStringLiteral("jpeg_canon_eos_d60_300dpi.jpg"));
    w->Timer2_Action();
    ASSERT_FALSE((w->kartta() == nullptr));
    EXPECT_TRUE(w->kartta()->Latti().isEmpty());
    EXPECT_TRUE(w->kartta()->Longi().isEmpty());
    EXPECT_EQ(w->Listbox1()->y(), 381);
}

// The window's edges carry the map, the bar and the list along; a window lower than the list's top
// gives the list no height rather than a negative one, and it comes back to the bottom edge.
TEST_F(InfoIkkunaTest, ResizingKeepsTheListToTheBottomAndNeverBelowNothing)
{
    InfoIkkuna* w = openWith({});
    w->Timer2_Action();
    ASSERT_FALSE((w->kartta() == nullptr));
    w->setContentSize(800, 700);
    QTRY_COMPARE(w->centralWidget()->size(), QSize(800, 700));
    EXPECT_EQ(w->Listbox1()->geometry(), QRect(0, 381, 800, 319));
    EXPECT_EQ(w->kartta()->geometry(), QRect(0, 69, 800, 300));
    EXPECT_EQ(w->imSplitter1()->geometry(), QRect(0, 368, 800, 12));
    EXPECT_EQ(w->Canvas1()->geometry(), QRect(0, 0, 800, 70));
    w->setContentSize(300, 200);
    QTRY_COMPARE(w->centralWidget()->size(), QSize(300, 200));
    EXPECT_EQ(w->Listbox1()->height(), 0);
    EXPECT_EQ(w->Listbox1()->y(), 381);
    w->setContentSize(600, 600);
    QTRY_COMPARE(w->centralWidget()->size(), QSize(600, 600));
    EXPECT_EQ(w->Listbox1()->geometry(), QRect(0, 381, 600, 219));

    // Embedded in a window already too low: the list is 0 high, never less.
    InfoIkkuna* low = new InfoIkkuna();
    low->setContentSize(300, 200);
    low->show();
    QTRY_COMPARE(low->centralWidget()->size(), QSize(300, 200));
    low->Timer2_Action();
    EXPECT_EQ(low->Listbox1()->height(), 0);
    low->setContentSize(300, 500);
    QTRY_COMPARE(low->centralWidget()->size(), QSize(300, 500));
    EXPECT_EQ(low->Listbox1()->geometry(), QRect(0, 381, 300, 119));
    low->close();
}

// Dragging the bar resizes the map and moves the list; a drag into the docking zone docks the bar,
// and a double-click docks it and a second one undocks it.
TEST_F(InfoIkkunaTest, TheSplitterBarResizesMapAndList)
{
    InfoIkkuna* w = openWith({});
    w->Timer2_Action();
    platform::Splitter* bar = w->imSplitter1();
    dragBar(bar, -100);
    EXPECT_EQ(bar->y(), 268);
    EXPECT_EQ(w->kartta()->height(), 200);
    EXPECT_EQ(w->Listbox1()->geometry(), QRect(0, 281, 600, 319));

    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 6));
    EXPECT_TRUE(bar->isDocked());
    EXPECT_EQ(bar->y(), 69 + 70);
    EXPECT_EQ(w->Listbox1()->y(), 69 + 70 + 13);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 6));
    EXPECT_FALSE(bar->isDocked());
    EXPECT_EQ(bar->y(), 268);

    // Released within 40 points of the bottom: docked there.
    dragBar(bar, 300);
    EXPECT_EQ(bar->y(), 600 - 12);
    EXPECT_EQ(w->Listbox1()->height(), 0);
}

// Moves and resizes are stored only while the mouse button is down; closing stores the geometry.
TEST_F(InfoIkkunaTest, GeometryIsStoredWhileTheButtonIsDownAndAtClose)
{
    platform::PointerButtons::setOverride(0);
    InfoIkkuna* w = openWith({});
    for (const Settings::Key key : {Settings::Key::Ili_top, Settings::Key::Ili_left, Settings::Key::Ili_lev, Settings::Key::Ili_kor})
        Settings::setWholeNumber(key, 1);
    w->setContentSize(500, 400);
    w->setContentLeft(120);
    w->setContentTop(140);
    QTRY_COMPARE(w->contentWidth(), 500);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_lev), 1);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_top), 1);

    platform::PointerButtons::setOverride(1);
    w->setContentSize(520, 410);
    QTRY_COMPARE(Settings::wholeNumber(Settings::Key::Ili_lev), 520);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_kor), 410);
    w->setContentLeft(130);
    QTRY_COMPARE(Settings::wholeNumber(Settings::Key::Ili_left), 130);

    platform::PointerButtons::setOverride(0);
    w->setContentSize(530, 420);
    QTRY_COMPARE(w->contentWidth(), 530);
    w->close();
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_lev), 530);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_kor), 420);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_left), 130);
}

// The list comes from the document the image window decoded: the file is not read again, so a file
// gone since it was opened still lists; without a document of that file the window reads it itself.
TEST_F(InfoIkkunaTest, TheListComesFromTheDocumentNotFromTheFileAgain)
{
    const QString copy = QDir(testenv::homeDir()).filePath(QStringLiteral("camera.jpg"));
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(testenv::fixture(QStringLiteral("jpeg_canon_eos_d60_300dpi.jpg")), copy));
    host = new platform::Window();
    document = new ImageDocument(host);
    auto* canvas = new KuvaMittaKangas(document, host);
    host->setCentralWidget(canvas);
    canvas->TuoKuva(copy);
    const QList<Row> expected = expectedRows(copy);
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(QFile::remove(copy));

    info = new InfoIkkuna();
    info->setKohde(host, document);
    info->TuoTiedot(copy);
    EXPECT_EQ(rowsOf(info->Listbox1()).size(), expected.size());
    EXPECT_EQ(s(info->Canvas1()->Model()), "Canon EOS D60");
    info->close();

    // Another file than the document's, and no image window: read from the file.
    info = new InfoIkkuna();
    info->setKohde(host, document);
    info->TuoTiedot(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")));
    EXPECT_EQ(s(info->Canvas1()->Model()), "DSC-HX5V");
    info->close();
    info = new InfoIkkuna();
    info->TuoTiedot(QString());
    EXPECT_EQ(info->Listbox1()->topLevelItemCount(), 0);
    EXPECT_TRUE(info->EfixTiedot().isEmpty());
}

// The embedded map centres on the image's position and draws tiles from the test's own loopback
// server, and nothing else is contacted.
TEST_F(InfoIkkunaTest, TheEmbeddedMapDrawsTilesFromTheLoopbackServer)
{
    InfoIkkuna* w = open(QStringLiteral("jpeg_fujifilm_s2pro_gps_iptc.jpg"));
    w->Timer2_Action();
    ASSERT_FALSE((w->kartta() == nullptr));
    if (!w->kartta()->mapview()) GTEST_SKIP() << "no map view can be made here";
    EXPECT_EQ(s(w->kartta()->Longi()), "-" + s(w->Longi()));
    QTRY_VERIFY_WITH_TIMEOUT(maptest::share(w->kartta()->mapview(), QColor(230, 200, 120)) > 0.5, 15000);
    EXPECT_GT(server.tilesServed(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w->kartta()->Pins().size(), 1, 15000);
    EXPECT_NEAR(w->kartta()->Pins().first().latitude(), 51.8467, 1e-3);
    EXPECT_NEAR(w->kartta()->Pins().first().longitude(), -3.3378, 1e-3);
}
