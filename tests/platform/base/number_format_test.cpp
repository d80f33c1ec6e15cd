/*
 * Checks platform::NumberFormat::format, which writes a double through a mask of '#' and '0' digit
 * places with an optional leading sign, and decimalSeparator. The cases run in the C and Finnish
 * locales. One table, written with '.', is localised per run, so every case is checked in both
 * locales. Separate tests cover NaN and the infinities, extreme magnitudes, and the fallback to
 * the default QLocale when no override is set.
 */
#include "platform/base/NumberFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct MaskCase {
    double value;
    const char* mask;
    const char* expected; // written with "." for the decimal separator
};

// Every case holds in every locale once "." is read as that locale's decimal separator.
const MaskCase kCases[] = {
    // "#": significant digits only; a result without digits is "0"
    {0.5, "#.##", ".5"},
    {3, "#.##", "3"},
    {3.1, "#.##", "3.1"},
    {0, "#", "0"},
    {0, "#.##", "0"},
    {0.001, "#.##", "0"},
    {7.25, "#", "7"},
    {1234567.8, "#", "1234568"},           // no grouping separators
    {1234567.5, "#.#", "1234567.5"},
    {1e20, "#", "100000000000000000000"},
    // rounding half away from zero, on the exact value of the double
    {1.25, "#.#", "1.3"},                  // exactly 1.25 (printf would give 1.2)
    {-1.25, "#.#", "-1.3"},
    {0.0625, "#.###", ".063"},
    {2.675, "#.##", "2.67"},               // stored as 2.67499999…
    {1.0005, "#.###", "1"},                // stored as 1.000499999…
    {9.96, "#.#", "10"},                   // the carry crosses the point
    {0.999, "#.##", "1"},
    {-0.04, "#.#", "0"},                   // rounds to zero: no minus sign
    {-3, "#", "-3"},
    // "0": digits always shown
    {3, "#.0", "3.0"},
    {0.5, "#.0", ".5"},
    {0.5, "0.0", "0.5"},
    {0, "0", "0"},
    {2, "0.00", "2.00"},
    {2.5, "#.0#", "2.5"},
    {2, "#.0#", "2.0"},
    // signs
    {2.5, "+#.#", "+2.5"},
    {-2.5, "+#.#", "-2.5"},
    {0, "+#.#", "+0"},
    {2.5, "-#.#", "2.5"},
    {-2.5, "-#.#", "-2.5"},
    {-0.0, "#.#", "0"},
    // the reciprocals as the 19-place mask writes them
    {1.0 / 2, "#.###################", ".5"},
    {1.0 / 8, "#.###################", ".125"},
    {1.0 / 16, "#.###################", ".0625"},
    {1.0 / 250, "#.###################", ".0040000000000000001"}, // 0.004000000000000000083…
    {1.0 / 5, "#.###################", ".2000000000000000111"},
    {1.0 / 3, "#.###################", ".3333333333333333148"},  // 0.333333333333333314829616…
    {1.0 / 60, "#.###################", ".0166666666666666664"},  // 0.016666666666666666435…
    {1.0 / 1, "#.###################", "1"},
    {1.2, "#.#", "1.2"},
    {5e-324, "#.#", "0"},
};

// Replaces every '.', which is safe to do here because the masks never write grouping separators.
QString localised(const char* expected, QChar separator)
{
    QString text = QString::fromLatin1(expected);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

// The parameter is a language with AnyCountry, and SetUp makes that locale the override for each
// test.
class NumberFormatInLocale : public ::testing::TestWithParam<QLocale::Language> {
protected:
    void SetUp() override { platform::NumberFormat::setLocaleOverride(QLocale(GetParam(), QLocale::AnyCountry)); }
    void TearDown() override { platform::NumberFormat::clearLocaleOverride(); }
};

} // namespace

TEST_P(NumberFormatInLocale, MasksWriteDigitsRoundingAndSigns)
{
    // Of the two parameters, only Finnish uses a comma.
    const QChar separator = GetParam() == QLocale::Finnish ? QLatin1Char(',') : QLatin1Char('.');
    // Confirms the override took effect before any case is compared.
    ASSERT_EQ(platform::NumberFormat::decimalSeparator(), separator);
    for (const MaskCase& c : kCases) {
        EXPECT_EQ(platform::NumberFormat::format(c.value, QString::fromLatin1(c.mask)), localised(c.expected, separator))
            << c.value << " with " << c.mask;
    }
}

// Other tests find the separator as the middle character of format(1.2, "#.#"); this test pins
// that the result has three characters and that the middle one is the separator.
TEST_P(NumberFormatInLocale, TheDecimalSeparatorIsTheSecondCharacterOfOnePointTwo)
{
    const QString text = platform::NumberFormat::format(1.2, QStringLiteral("#.#"));
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(text.at(1), platform::NumberFormat::decimalSeparator());
}

// These words are not localised, and the '+' mask still signs a positive infinity.
TEST_P(NumberFormatInLocale, NotANumberAndInfinitiesGiveAWordNotACrash)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(platform::NumberFormat::format(std::nan(""), QStringLiteral("#.##")), QStringLiteral("NaN"));
    EXPECT_EQ(platform::NumberFormat::format(inf, QStringLiteral("#")), QStringLiteral("INF"));
    EXPECT_EQ(platform::NumberFormat::format(-inf, QStringLiteral("#.#")), QStringLiteral("-INF"));
    EXPECT_EQ(platform::NumberFormat::format(inf, QStringLiteral("+#.#")), QStringLiteral("+INF"));
}

// The name generator gives the instances readable names.
INSTANTIATE_TEST_SUITE_P(Locales, NumberFormatInLocale, ::testing::Values(QLocale::C, QLocale::Finnish),
                         [](const ::testing::TestParamInfo<QLocale::Language>& info) {
                             return info.param == QLocale::C ? std::string("C") : std::string("Finnish");
                         });

// The largest double is written as 309 digits with no exponent. A negative value that rounds to
// zero takes the '+' of the mask, not '-'.
TEST(NumberFormat, ExtremeMagnitudesAreWrittenInFull)
{
    platform::NumberFormat::setLocaleOverride(QLocale::c());
    const QString largest = platform::NumberFormat::format(std::numeric_limits<double>::max(), QStringLiteral("#.##"));
    EXPECT_EQ(largest.size(), 309);
    EXPECT_TRUE(largest.startsWith(QStringLiteral("17976931348623157"))) << largest.toStdString();
    EXPECT_EQ(platform::NumberFormat::format(-std::numeric_limits<double>::denorm_min(), QStringLiteral("+#.###")),
              QStringLiteral("+0"));
    platform::NumberFormat::clearLocaleOverride();
}

TEST(NumberFormat, WithoutOverrideTheUsersLocaleDecides)
{
    platform::NumberFormat::clearLocaleOverride();
    // Holds the current default locale, so that it can be restored when the test ends.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(platform::NumberFormat::format(0.25, QStringLiteral("#.##")), QStringLiteral(",25"));
    platform::NumberFormat::setLocaleOverride(QLocale::c());
    EXPECT_EQ(platform::NumberFormat::format(0.25, QStringLiteral("#.##")), QStringLiteral(".25"));
    platform::NumberFormat::clearLocaleOverride();
    // With the override cleared, the separator follows the default locale again.
    EXPECT_EQ(platform::NumberFormat::decimalSeparator(), QLatin1Char(','));
    QLocale::setDefault(saved);
}
