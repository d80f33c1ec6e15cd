/*
 * Checks, under three locales, the display text of an EfixLuokka value (PalautaArvo), its
 * exposure-bias number (PalautaNumerinenArvo) and its optional number (numericValue). Each test
 * builds a table of cases with one expected result per locale. It then loops over the locales,
 * setting the process-wide NumberFormat override before running every case, so the order of
 * kLocales must match each expected column. The fixture's TearDown clears the override so later
 * tests see the normal locale again.
 */
#include "info/EfixLuokka.h"

#include "platform/base/NumberFormat.h"

#include <QByteArray>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Every case shares the "{Exif}" group, so differences between cases come only from the key and
// the value, for example Latitude keeping its "." in every locale.
EfixLuokka item(const char* key, const QVariant& value)
{
    EfixLuokka e;
    e.IsanNimi = QStringLiteral("{Exif}");
    e.Key = QString::fromLatin1(key);
    e.Value = value;
    return e;
}

// Wraps text as a QString variant, so a case tests how text is read, as opposed to a double or
// qlonglong value given directly.
QVariant text(const char* t)
{
    return QString::fromUtf8(t);
}

// Index l in both test loops picks both the locale here and the matching expected column, so this
// order is the column order of every table.
const char* const kLocales[] = {"en_US", "fi_FI", "de_DE"};

class EfixLuokkaTest : public ::testing::Test {
protected:
    // Each test leaves its last locale override set when its loop ends; clearing it here keeps
    // that locale from leaking into other tests.
    void TearDown() override { platform::NumberFormat::clearLocaleOverride(); }
};

} // namespace

// One table for the three locales: the value text is made from the number itself, so a German
// or Finnish user sees 1/250 s as ",004", never "4"; only coordinates keep their ".".
TEST_F(EfixLuokkaTest, ValueTextInEachLocale)
{
    struct Case {
        const char* name;
        EfixLuokka item;
        // One entry per kLocales element, in the same order.
        const char* expected[3];  // en_US, fi_FI, de_DE
    };
    // Under en_US a number below one drops its leading zero (".004", also from the text "0.004");
    // under fi_FI and de_DE a point in text is not the separator, so "0.004" and " 0.5 " come back
    // exactly as written.
    const Case cases[] = {
        {"exposure time", item("ExposureTime", 0.004), {".004", ",004", ",004"}},
        {"recurring exposure", item("ExposureTime", 1.0 / 60), {".016666666666667", ",016666666666667", ",016666666666667"}},
        {"f-number", item("FNumber", 2.8), {"2.8", "2,8", "2,8"}},
        {"binary noise", item("FocalLength", 9.3), {"9.3", "9,3", "9,3"}},
        {"fifteen significant digits", item("FocalPlaneXResolution", 3443.946188340807), {"3443.94618834081", "3443,94618834081", "3443,94618834081"}},
        {"negative real", item("ExposureBiasValue", -1.5), {"-1.5", "-1,5", "-1,5"}},
        {"whole number", item("PixelWidth", qlonglong(72)), {"72", "72", "72"}},
        {"whole real", item("XResolution", 300.0), {"300", "300", "300"}},
        {"zero", item("Flash", qlonglong(0)), {"0", "0", "0"}},
        {"large real", item("Big", 1e20), {"100000000000000000000", "100000000000000000000", "100000000000000000000"}},
        // Texts are read strictly: a point that is not the user's separator ends the number.
        {"point text", item("Note", text("0.004")), {".004", "0.004", "0.004"}},
        {"grouped text", item("Note", text("1.200")), {"1.2", "1.200", "1.200"}},
        {"trailing zeros", item("Note", text("72.000")), {"72.000", "72.000", "72.000"}},
        {"zero text", item("Note", text("0.0")), {"0.0", "0.0", "0.0"}},
        {"exponent text", item("Note", text("1e+06")), {"1000000", "1000000", "1000000"}},
        {"exponents by comma", item("Note", text("1e+06,2e+06")), {"1000000, 2000000", "1000000, 2000000", "1000000, 2000000"}},
        {"numbers by comma and blank", item("Note", text("1e+06, 2.5")), {"1000000,  2.5", "1000000,  2.5", "1000000,  2.5"}},
        // A comma inside a text that is not a list of numbers stays as it is.
        {"words by comma", item("Note", text("Acme, Inc")), {"Acme, Inc", "Acme, Inc", "Acme, Inc"}},
        {"maker with a bare comma", item("Make", text("CASIO COMPUTER CO.,LTD")),
         {"CASIO COMPUTER CO.,LTD", "CASIO COMPUTER CO.,LTD", "CASIO COMPUTER CO.,LTD"}},
        {"comment with a comma", item("UserComment", text("Sunset,1e+06 views")), {"Sunset,1e+06 views", "Sunset,1e+06 views", "Sunset,1e+06 views"}},
        {"date", item("DateTimeOriginal", text("2021:05:01 10:00:00")), {"2021:05:01 10:00:00", "2021:05:01 10:00:00", "2021:05:01 10:00:00"}},
        {"word", item("Model", text("Canon EOS D60")), {"Canon EOS D60", "Canon EOS D60", "Canon EOS D60"}},
        {"empty text", item("Model", text("")), {"", "", ""}},
        {"array text", item("ISOSpeedRatings", text("100  |  200")), {"100  |  200", "100  |  200", "100  |  200"}},
        // A text that only begins with a number, or holds "e-" inside words, is shown whole.
        {"firmware version", item("Software", text("32.1.A.1.185_0_f500")), {"32.1.A.1.185_0_f500", "32.1.A.1.185_0_f500", "32.1.A.1.185_0_f500"}},
        {"number and unit", item("Note", text("4.5 mm")), {"4.5 mm", "4.5 mm", "4.5 mm"}},
        {"fractional list", item("WhitePoint", text("0.313  |  0.329")), {"0.313  |  0.329", "0.313  |  0.329", "0.313  |  0.329"}},
        {"list beginning with a whole number", item("LensSpecification", text("18  |  55  |  3.5  |  5.6")),
         {"18  |  55  |  3.5  |  5.6", "18  |  55  |  3.5  |  5.6", "18  |  55  |  3.5  |  5.6"}},
        {"one-element fractional list", item("FNumber", text("2.8")), {"2.8", "2.8", "2.8"}},
        {"word with e-", item("Model", text("Pre-release")), {"Pre-release", "Pre-release", "Pre-release"}},
        {"words with e- by comma", item("Note", text("Pre-release, 2e+06")), {"Pre-release, 2e+06", "Pre-release, 2e+06", "Pre-release, 2e+06"}},
        {"padded number", item("Note", text(" 0.5 ")), {".5", " 0.5 ", " 0.5 "}},
        {"latitude", item("Latitude", 51.77861388888889), {"51.77861388888889", "51.77861388888889", "51.77861388888889"}},
        {"latitude below one", item("Latitude", -0.5), {"-.5", "-.5", "-.5"}},
        {"longitude in another group", item("Longitude", 3.3378333333333337), {"3.3378333333333337", "3.3378333333333337", "3.3378333333333337"}},
        {"exif version", item("ExifVersion", text("2  |  3  |  1")), {"2.3.1", "2.3.1", "2.3.1"}},
        {"one-part version", item("FlashPixVersion", text("1")), {"1", "1", "1"}},
        {"raw bytes", item("MakerNote", QByteArray("\x01\x02", 2)), {"", "", ""}},
        {"no value", item("Artist", QVariant()), {"", "", ""}},
        {"Boolean", item("HasAlpha", true), {"True", "True", "True"}},
    };
    // For example, at l == 1 the override is fi_FI, and the "f-number" case (2.8) must give "2,8".
    for (int l = 0; l < 3; ++l) {
        platform::NumberFormat::setLocaleOverride(QLocale(QString::fromLatin1(kLocales[l])));
        for (const Case& c : cases) {
            // Names the locale and the case, so a failing expectation shows which row and column
            // it came from.
            SCOPED_TRACE(std::string(kLocales[l]) + ": " + c.name);
            EXPECT_EQ(c.item.PalautaArvo(), QString::fromUtf8(c.expected[l]));
        }
    }
}

TEST_F(EfixLuokkaTest, ExposureBiasAndNumericValuesInEachLocale)
{
    struct Case {
        const char* name;
        EfixLuokka item;
        // The bias is nonzero only for the ExposureBiasValue key and reads text by the current
        // locale's separator: "0,5" gives 0 under en_US and 0.5 under fi_FI and de_DE, while "0.5"
        // gives the reverse.
        double bias[3];                       // PalautaNumerinenArvo
        // An empty entry means numericValue must return no value. Here "0.5" gives 0.5 in every
        // locale, but "0,5" gives nothing under en_US. Grouped text, words and bytes give nothing
        // anywhere.
        std::optional<double> numeric[3];     // numericValue
    };
    // Shorthand for an expected empty result in the tables below.
    const std::optional<double> none;
    const Case cases[] = {
        {"bias number", item("ExposureBiasValue", 0.5), {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},
        {"bias comma text", item("ExposureBiasValue", text("0,5")), {0, 0.5, 0.5}, {none, 0.5, 0.5}},
        {"bias point text", item("ExposureBiasValue", text("0.5")), {0.5, 0, 0}, {0.5, 0.5, 0.5}},
        {"other key", item("FNumber", 2.8), {0, 0, 0}, {2.8, 2.8, 2.8}},
        {"direction number", item("ImgDirection", 46.5), {0, 0, 0}, {46.5, 46.5, 46.5}},
        {"direction comma text", item("ImgDirection", text("46,5")), {0, 0, 0}, {none, 46.5, 46.5}},
        {"grouped text", item("ImgDirection", text("1.234,5")), {0, 0, 0}, {none, none, none}},
        {"word", item("ImgDirection", text("north")), {0, 0, 0}, {none, none, none}},
        {"bytes", item("ImgDirection", QByteArray("1")), {0, 0, 0}, {none, none, none}},
    };
    for (int l = 0; l < 3; ++l) {
        platform::NumberFormat::setLocaleOverride(QLocale(QString::fromLatin1(kLocales[l])));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kLocales[l]) + ": " + c.name);
            EXPECT_DOUBLE_EQ(c.item.PalautaNumerinenArvo(), c.bias[l]);
            // Presence is compared on its own, so a case that expects no number fails when one is
            // returned, without comparing any value.
            EXPECT_EQ(c.item.numericValue().has_value(), c.numeric[l].has_value());
            // The value is compared only when the case expects one. EXPECT_DOUBLE_EQ allows a few
            // units of difference in the last place, which absorbs small rounding differences
            // between locales.
            if (c.numeric[l]) {
                EXPECT_DOUBLE_EQ(*c.item.numericValue(), *c.numeric[l]);
            }
        }
    }
}
