/*
 * Checks the readable key names, the value explanations and the flash decoding of TermiModule
 * through its static functions. The fixture pins the number format to the C locale and builds the
 * reciprocal table before each of its tests, then resets the table and clears the override
 * afterwards. The two plain TEST suites set up neither. Each test loops over a table of input and
 * expected text and streams the input on failure, so the failing row is named.
 */
#include "info/TermiModule.h"

#include "platform/base/NumberFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Used by the explanation tests, whose fractions come from the reciprocal table; for example
// .033333333333333 only becomes 1/30 once the table is built.
class TermiExplanationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale goes first, so the value texts written with '.' read as decimals while the
        // table is built and the explanations are made.
        platform::NumberFormat::setLocaleOverride(QLocale::c());
        TermiModule::AlustaDesimaaliluvut();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the next test starts with no table and with the user's
        // locale.
        TermiModule::resetTableForTests();
        platform::NumberFormat::clearLocaleOverride();
    }
};

// One input and its expected text, shared by the name table and the flash phrase table.
struct Pair {
    const char* in;
    const char* out;
};

} // namespace

// Known keys split where a capital follows a lower-case letter or ends a run of capitals, keeping
// runs such as "AF", "ISO" and "35mm" whole. The entries under "Names of their own" break that
// rule and must match exactly. Matching is case-sensitive: "colorspace" is left unchanged.
TEST(TermiModuleNames, ReadableNamesOfTheKnownKeysOnly)
{
    const Pair cases[] = {
        {"ColorSpace", "Color Space"},
        {"SubsecTime", "Subsec Time"},
        {"AFInfo", "AF Info"},
        {"ISOSpeedRatings", "ISO Speed Ratings"},
        {"DPIWidth", "DPI Width"},
        {"FNumber", "F Number"},
        {"FocalLenIn35mmFilm", "Focal Len In 35mm Film"},
        {"UniqueModelID", "Unique Model ID"},
        {"LensID", "Lens ID"},
        {"CFAPattern", "CFA Pattern"},
        {"CameraTemperatur", "Camera Temperatur"},
        {"SubsecTimeDigitized", "Subsec Time Digitized"},
        {"Artist", "Artist"},
        {"Flash", "Flash"},
        // Names of their own.
        {"FlashPixVersion", "FlashPix Version"},
        {"FocalPlaneXResolution", "Focal Plane XResolution"},
        {"FocalPlaneYResolution", "Focal Plane YResolution"},
        {"PictStyleColorSpace", "Picture Style Color Space"},
        {"PixelXDimension", "Pixel XDimension"},
        {"PixelYDimension", "Pixel YDimension"},
        {"XResolution", "XResolution"},
        {"YResolution", "YResolution"},
        // Keys the table does not hold stay as they are.
        {"GPSVersion", "GPSVersion"},
        {"ImgDirection", "ImgDirection"},
        {"colorspace", "colorspace"},
        {"", ""},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(TermiModule::PalautaLuettavaKeyNimi(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

// An explanation is the value text, a space and the reading in parentheses. When a code has no
// reading, or the text is not the exact code ("3.0" for 3), the value comes back alone. A flash
// text with no number, such as "word" or "", reads as 0.
TEST_F(TermiExplanationsTest, ExplainsCodesExposuresApertureAndFlash)
{
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
    };
    // A whole part and a fraction are joined by three spaces: 1.5 gives "1   1/2". A whole number
    // of seconds gets no reading.
    const Case cases[] = {
        {"ExposureTime", ".125", ".125 (1/8 sec)"},
        {"ExposureTime", "1.5", "1.5 (1   1/2 sec)"},
        {"ExposureTime", "2", "2"},
        {"ExposureTime", ".033333333333333", ".033333333333333 (1/30 sec)"},
        {"ExposureTime", ".0000000000000000001", ".0000000000000000001"},  // too many places: no fraction
        {"ColorSpace", "65535", "65535 (Uncalibrated)"},
        {"ColorSpace", "2", "2"},
        {"Orientation", "9", "9"},
        {"Orientation", "6", "6 (Rotate 90 CW)"},
        {"FileSource", "0", "0"},
        {"FileSource", "3", "3 (DSC)"},
        {"MeteringMode", "3", "3 (Spot)"},
        {"MeteringMode", "3.0", "3.0"},
        {"LightSource", "12", "12 (Daylight fluorescent (D 5700\u20137100K))"},
        {"ResolutionUnit", "2", "2 (inch)"},
        {"SceneType", "1", "1 (A directly photographed image)"},
        {"Model", "Canon EOS D60", "Canon EOS D60"},
        {"Flash", "0", "0 (Flash did not fire)"},
        {"Flash", "1", "1 (Flash fired)"},
        {"Flash", "5", "5 (Flash fired, Strobe return light not detected)"},
        {"Flash", "9", "9 (Flash fired)"},
        {"Flash", "16", "16 (Flash did not fire, Compulsory flash suppression)"},
        {"Flash", "24", "24 (Flash did not fire, Auto mode)"},
        {"Flash", "32", "32 (Flash did not fire, Unknown, No flash function)"},
        {"Flash", "89", "89 (Flash fired, Auto mode, Flash function present, Red-eye reduction supported)"},
        {"Flash", "", " (Flash did not fire)"},
        {"Flash", "word", "word (Flash did not fire)"},
        // Outside the unsigned field: the text stays, and nothing loops.
        {"Flash", "-1", "-1"},
        {"Flash", "-9223372036854775808", "-9223372036854775808"},
        {"Flash", "nan", "nan (Flash did not fire)"},
        {"Flash", "1e999", "1e999 (Flash did not fire)"},  // beyond a double: no number, read as 0
        {"Flash", "1e30", "1e30 (Flash fired, Strobe return light detected, Auto mode, No flash function, Red-eye reduction supported)"},
    };
    for (const Case& c : cases) {
        // The values and expected texts are read as UTF-8 because one reading holds an en dash.
        EXPECT_EQ(TermiModule::ArvonSelitykset(QString::fromLatin1(c.key), QString::fromUtf8(c.value)), QString::fromUtf8(c.expected))
            << c.key << " " << c.value;
    }
}

// The shutter-speed and aperture values are APEX numbers: v stands for 2^(-v) seconds and for the
// f-number 2^(v/2). The value text stays beside the time; the f-number replaces the value.
TEST_F(TermiExplanationsTest, ApexValuesShowTheTimeAndTheFNumberTheyStandFor)
{
    // Worked numbers: a ShutterSpeedValue of 8 is 2^-8 s, so 1/256 sec, and -1 is 2 sec. An
    // ApertureValue of 4.97 gives 2^2.485 ≈ 5.598, so F/5.6; -.148 gives about .95, written
    // without the leading zero.
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"ShutterSpeedValue", "10.727", "10.727 (1/1695 sec)"},
        {"ShutterSpeedValue", "4.906891", "4.906891 (1/30 sec)"},
        {"ShutterSpeedValue", "7.96875", "7.96875 (1/251 sec)"},
        {"ShutterSpeedValue", "8", "8 (1/256 sec)"},
        {"ShutterSpeedValue", "2", "2 (1/4 sec)"},          // a quarter of a second is the last 1/n
        {"ShutterSpeedValue", "1.9", "1.9 (1/4 sec)"},      // 1/3.73 s still rounds to 1/4
        {"ShutterSpeedValue", "1.584963", "1.584963 (3/10 sec)"},  // longer times in tenths
        {"ShutterSpeedValue", "1", "1 (1/2 sec)"},
        {"ShutterSpeedValue", ".125", ".125 (9/10 sec)"},
        {"ShutterSpeedValue", "0", "0 (1 sec)"},
        {"ShutterSpeedValue", "-.678072", "-.678072 (1   3/5 sec)"},
        {"ShutterSpeedValue", "-1", "-1 (2 sec)"},
        {"ShutterSpeedValue", "-4.906891", "-4.906891 (30 sec)"},
        {"ShutterSpeedValue", "60", "60"},                   // 1/2^60 s: beyond whole numbers
        {"ShutterSpeedValue", "-60", "-60"},
        {"ShutterSpeedValue", "1e999", "1e999"},
        {"ShutterSpeedValue", "fast", "fast"},
        {"ShutterSpeedValue", "", ""},
        {"ApertureValue", "8", "F/16"},
        {"ApertureValue", "6", "F/8"},
        {"ApertureValue", "4.97", "F/5.6"},
        {"ApertureValue", "2.970854", "F/2.8"},
        {"ApertureValue", ".970854", "F/1.4"},
        {"ApertureValue", "0", "F/1"},
        {"ApertureValue", "-.148", "F/.95"},
        {"ApertureValue", "8.918863", "F/22"},
        {"ApertureValue", "wide", "wide"},
        {"ApertureValue", "", ""},
        // The exposure time is already in seconds.
        {"ExposureTime", "10.727", "10.727 (10   727/1000 sec)"},
    };
    // Each case runs in the C locale and again in fi_FI, where ',' is the separator.
    for (const char* locale : {"C", "fi_FI"}) {
        const QLocale user(QString::fromLatin1(locale));
        platform::NumberFormat::setLocaleOverride(user);
        for (const Case& c : cases) {
            // The value texts come with the user's decimal separator, and so do the f-numbers.
            QString value = QString::fromUtf8(c.value);
            QString expected = QString::fromUtf8(c.expected);
            // Only locales whose separator is not '.' need the texts rewritten; in C both strings
            // are left unchanged.
            if (user.decimalPoint() != QLatin1Char('.')) {
                value.replace(QLatin1Char('.'), user.decimalPoint());
                expected.replace(QLatin1Char('.'), user.decimalPoint());
            }
            EXPECT_EQ(TermiModule::ArvonSelitykset(QString::fromLatin1(c.key), value), expected) << locale << " " << c.key << " " << c.value;
        }
    }
}

// Binary digits have at least two places (0 is "00", 1 is "01"), and a negative number gives an
// empty text. The phrases are read from a digit text, so 89 = 1011001 gives the same words here as
// the "Flash" explanation of 89.
TEST(TermiModuleFlash, BinaryDigitsAndPhrases)
{
    const struct {
        qint64 n;
        const char* bits;
    } binary[] = {{0, "00"}, {1, "01"}, {2, "10"}, {5, "101"}, {16, "10000"}, {-1, ""},
                  {std::numeric_limits<qint64>::min(), ""},
                  {std::numeric_limits<qint64>::max(), "111111111111111111111111111111111111111111111111111111111111111"}};
    // Both int64 limits are covered: the minimum is negative and gives nothing, and the maximum
    // gives 63 ones.
    for (const auto& c : binary) EXPECT_EQ(TermiModule::KymppiBinaariksi(c.n), QString::fromLatin1(c.bits)) << c.n;

    const Pair phrases[] = {
        {"", ""},
        {"1", "Flash fired"},
        {"x", ""},
        {"1011001", "Flash fired, Auto mode, Flash function present, Red-eye reduction supported"},
        {"11111111", "Flash fired, Strobe return light detected, Auto mode, No flash function, Red-eye reduction supported"},
    };
    // A text that is not digits, such as "x", gives no phrase at all.
    for (const Pair& c : phrases) EXPECT_EQ(TermiModule::FlashToiminnot(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}
