// The summary strip's drawing list, case by case from its fields, and the column-width text of the
// information list.
#include "info/ColumnWidths.h"
#include "info/EfixTietoKangasLuokka.h"
#include "platform/base/NumberFormat.h"

#include <QFontMetricsF>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Strip = EfixTietoKangasLuokka;

// Measures text in the strip's 10-pixel font and truncates the result to an int, so expected
// positions use the same metrics as the strip.
int width(const QString& text)
{
    return static_cast<int>(QFontMetricsF(Strip::font(10)).horizontalAdvance(text));
}

// The drawn text that equals text, or null.
const Strip::Teksti* drawn(const Strip::Piirros& p, const QString& text)
{
    for (const Strip::Teksti& t : p.texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

} // namespace

class SummaryStripTest : public ::testing::Test {
protected:
    // A fixed en_US locale keeps number texts such as "2.8" and "+.5" the same on every machine.
    void SetUp() override { platform::NumberFormat::setLocaleOverride(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { platform::NumberFormat::clearLocaleOverride(); }
};

// Each case fills a fresh strip with one field or a pair of fields, then checks where the
// resulting text is drawn.
TEST_F(SummaryStripTest, EachFieldIsDrawnAtItsPlace)
{
    struct Case {
        const char* name;
        std::function<void(Strip&)> fill;
        const char* text;
        std::function<QPointF()> at;
    };
    // Traced for the shutter speed 1/250: the denominator starts at x 58, the numerator is centred
    // over it at y 15, and ISO follows at width("sec") + 58 + width("250") + 13. A focal-length
    // label is placed so that it ends at x 300.
    const Case cases[] = {
        {"aperture", [](Strip& s) { s.setFLuku(QStringLiteral("2.8")); }, "ƒ 2.8", [] { return QPointF(10, 22); }},
        {"bias and ISO without a shutter speed begin at 120",
         [](Strip& s) { s.setExposureBiasValue(0.5); s.setHerkkyys(QStringLiteral("400")); }, "+.5    ISO 400", [] { return QPointF(120, 21); }},
        {"ISO alone", [](Strip& s) { s.setHerkkyys(QStringLiteral("100")); }, "ISO 100", [] { return QPointF(120, 21); }},
        {"negative bias alone", [](Strip& s) { s.setExposureBiasValue(-1.3); }, "-1.3", [] { return QPointF(120, 21); }},
        {"bias and ISO follow the shutter speed",
         [](Strip& s) { s.setSuljinNopeus(QStringList{QString(), QStringLiteral("1"), QStringLiteral("250")}); s.setHerkkyys(QStringLiteral("125")); },
         "ISO 125", [] { return QPointF(width(QStringLiteral("sec")) + 58 + width(QStringLiteral("250")) + 13, 21); }},
        {"focal length ends its label at 300", [](Strip& s) { s.setPolttoValiOikea(QStringLiteral("28")); }, "Focal Length: 28 mm",
         [] { return QPointF(300 - width(QStringLiteral("Focal Length: ")), 21); }},
        {"35 mm focal length", [](Strip& s) { s.setPolttoValiSuhteutettu(QStringLiteral("45")); }, "Focal Length [35mm]: 45 mm",
         [] { return QPointF(300 - width(QStringLiteral("Focal Length [35mm]: ")), 36); }},
        {"colour model", [](Strip& s) { s.setVariMalli(QStringLiteral("RGB")); }, "RGB", [] { return QPointF(400, 21); }},
        {"profile", [](Strip& s) { s.setICCprofiili(QStringLiteral("sRGB")); }, "sRGB", [] { return QPointF(400, 36); }},
        {"a model naming its maker stands alone",
         [](Strip& s) { s.setValmistaja(QStringLiteral("Acme")); s.setModel(QStringLiteral("Acme X100")); }, "Acme X100", [] { return QPointF(10, 51); }},
        {"maker and model three blanks apart",
         [](Strip& s) { s.setValmistaja(QStringLiteral("Acme Imaging Ltd")); s.setModel(QStringLiteral("X100")); }, "Acme Imaging Ltd   X100",
         [] { return QPointF(10, 51); }},
        {"lens", [](Strip& s) { s.setLinssimalli(QStringLiteral("EF 50mm")); }, "EF 50mm", [] { return QPointF(400, 51); }},
        {"software", [](Strip& s) { s.setOhjelma(QStringLiteral("Editor 7")); }, "Editor 7", [] { return QPointF(10, 64); }},
        {"position",
         [](Strip& s) { s.setLatitude(QStringLiteral("60.16985")); s.setLatitudeRef(QStringLiteral("N")); s.setLongitude(QStringLiteral("24.93838")); s.setLongitudeRef(QStringLiteral("E")); },
         "GPS 60.16985N 24.93838E", [] { return QPointF(500, 21); }},
        {"two and a half seconds: the whole seconds at 55",
         [](Strip& s) { s.setSuljinNopeus(QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")}); }, "2", [] { return QPointF(55, 21); }},
        {"the numerator centred over the denominator",
         [](Strip& s) { s.setSuljinNopeus(QStringList{QString(), QStringLiteral("1"), QStringLiteral("250")}); }, "1",
         [] { return QPointF(58 + width(QStringLiteral("250")) / 2.0 - width(QStringLiteral("1")) / 2.0, 15); }},
        {"the denominator from 58 without whole seconds",
         [](Strip& s) { s.setSuljinNopeus(QStringList{QString(), QStringLiteral("1"), QStringLiteral("250")}); }, "250", [] { return QPointF(58, 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip strip;
        c.fill(strip);
        const Strip::Piirros p = strip.piirros();
        const Strip::Teksti* t = drawn(p, QString::fromUtf8(c.text));
        // Stops only this case if its text was not drawn, before the position is read.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->at, c.at());
    }
}

TEST_F(SummaryStripTest, WhatIsLeftOut)
{
    Strip empty;
    EXPECT_TRUE(empty.piirros().texts.isEmpty());
    // An empty strip draws no text, no compass and no fraction bar.
    EXPECT_FALSE(empty.piirros().compass);
    EXPECT_FALSE(empty.piirros().fractionBar);

    // Only one coordinate: no GPS text, place, compass or copy item.
    Strip half;
    half.setLatitude(QStringLiteral("60.1"));
    half.setKompassisuuntaLoytyi(true);
    half.setPaikkatieto(QStringLiteral("Helsinki, Uusimaa, Finland"));
    EXPECT_TRUE(half.piirros().texts.isEmpty());
    EXPECT_FALSE(half.piirros().compass);
    // With one coordinate, the GPS hit test fails even at x 500.
    EXPECT_FALSE(half.overGpsText(500, 10));

    // A bias of exactly 0 is not shown.
    Strip zero;
    zero.setExposureBiasValue(0);
    EXPECT_TRUE(zero.piirros().texts.isEmpty());

    // The warning: dark red, 7 points after a compass, else 10.
    Strip warned;
    warned.setTypeMismatchExceptionVaroitus(QStringLiteral("The efix info may be partly corrupted!"));
    // The warning alone is one text at (180, 64), drawn in colour 0xB00000.
    ASSERT_EQ(warned.piirros().texts.size(), 1);
    EXPECT_EQ(warned.piirros().texts.first().pixelSize, 10);
    EXPECT_EQ(warned.piirros().texts.first().colour, QColor(0xB0, 0, 0));
    EXPECT_EQ(warned.piirros().texts.first().at, QPointF(180, 64));
    warned.setLatitude(QStringLiteral("1"));
    warned.setLongitude(QStringLiteral("2"));
    warned.setKompassisuuntaLoytyi(true);
    EXPECT_TRUE(warned.piirros().compass);
    // Once both coordinates and a compass bearing are present, the warning is the last text and is
    // drawn at 7 pixels.
    EXPECT_EQ(warned.piirros().texts.last().pixelSize, 7);

    // Before the GPS text is drawn the hit area is the single column x = 500.
    Strip hit;
    hit.setLatitude(QStringLiteral("1"));
    hit.setLongitude(QStringLiteral("2"));
    // y 10 hits while y 0 and y 22 miss, and x 501 misses, so only x exactly 500 counts.
    EXPECT_TRUE(hit.overGpsText(500, 10));
    EXPECT_FALSE(hit.overGpsText(501, 10));
    EXPECT_FALSE(hit.overGpsText(500, 0));
    EXPECT_FALSE(hit.overGpsText(500, 22));
    // Without reference letters the copy text is just "Copy", the latitude and the longitude,
    // separated by blanks.
    EXPECT_EQ(hit.copyItemText().toStdString(), "Copy 1 2");
}

// parse reads a comma text into 3 entries and resolve turns them into pixels for the given total.
// Traced: "90,180,*" at 600 gives the star 600 - 270 = 330. "100,*,*" at 301 splits 201 as 101
// then 100. "400,300,*" gives the star 0, not a negative width. "x" counts as a star, so 210 is
// split as 105 and 105. A fourth entry is dropped.
TEST(ColumnWidthsTest, TextsAreReadResolvedAndWritten)
{
    struct Case {
        const char* text;
        int total;
        QVector<int> widths;
    };
    const Case cases[] = {
        {"90,180,*", 600, {90, 180, 330}},
        {"", 600, {200, 200, 200}},
        {"100,*,*", 301, {100, 101, 100}},
        {"400,300,*", 600, {400, 300, 0}},
        {"90,x,*", 300, {90, 105, 105}},
        {"50", 150, {50, 50, 50}},
        {"10,20,30,40", 600, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColumnWidths::resolve(ColumnWidths::parse(QString::fromLatin1(c.text), 3), c.total), c.widths);
    }
    // With true, the last width is written as "*"; with false, every number is written out.
    EXPECT_EQ(ColumnWidths::text({90, 180, 330}, true).toStdString(), "90,180,*");
    EXPECT_EQ(ColumnWidths::text({90, 180, 330}, false).toStdString(), "90,180,330");
    EXPECT_EQ(ColumnWidths::parse(QStringLiteral("120,150,*"), 3), (QVector<int>{120, 150, ColumnWidths::kStar}));
}
