/*
 * Checks platform::Numbers leading-number reading, bounded truncation and recognition of
 * non-finite number texts, together with platform::Base64 line breaking and its round trip.
 */
#include "platform/base/Base64.h"
#include "platform/base/Numbers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Only '.' is a decimal point, whatever the locale, so "1,5" reads as 1. Leading spaces are
// skipped, and a text with no leading number reads as 0.
TEST(Numbers, ValReadsTheLeadingNumberWithAPoint)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"12.9", 12.9}, {"-3.7", -3.7}, {"0", 0}, {"", 0}, {"abc", 0}, {"300", 300},
        {"  42", 42}, {"7px", 7}, {"1e3", 1000}, {"1,5", 1}, {".5", 0.5}, {"-", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(platform::Numbers::val(QString::fromUtf8(c.text)), c.value) << c.text;
}

// NaN gives 0, while infinities and magnitudes beyond int64 give the matching int64 limit.
TEST(Numbers, TruncateGoesTowardZeroAndNeverCastsOutOfRange)
{
    EXPECT_EQ(platform::Numbers::truncate(12.9), 12);
    EXPECT_EQ(platform::Numbers::truncate(-3.7), -3);
    EXPECT_EQ(platform::Numbers::truncate(std::nan("")), 0);
    EXPECT_EQ(platform::Numbers::truncate(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(platform::Numbers::truncate(-std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(platform::Numbers::truncate(1e300), std::numeric_limits<std::int64_t>::max());
}

// Each 57 input bytes encode to 76 characters, so a longer input takes at least two lines.
// Decoding accepts both "\n" and "\r\n" line ends.
TEST(Base64, LongTextIsBrokenInto76CharacterLinesAndReadsBack)
{
    const QByteArray path = "/home/someone/Pictures/holiday-2026/a-rather-long-folder-name-for-testing";
    ASSERT_GT(path.size(), 57);
    const QString text = platform::Base64::encode(path);
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first().size(), 76);
    EXPECT_EQ(platform::Base64::decode(text), path);
    EXPECT_EQ(platform::Base64::decode(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"))), path);
}

// "1e999" and "-1e400" count because they overflow a double, while "1e300" does not.
TEST(Numbers, NonFiniteNumberTextsAreRecognised)
{
    for (const char* text : {"inf", "-inf", "Infinity", "nan", "NaN", "1e999", "-1e400", " inf"})
        EXPECT_TRUE(platform::Numbers::namesNonFiniteNumber(QString::fromLatin1(text))) << text;
    for (const char* text : {"", "300", "326.7", "abc", "1e300", "-5", "info"})
        EXPECT_FALSE(platform::Numbers::namesNonFiniteNumber(QString::fromLatin1(text))) << text;
}
