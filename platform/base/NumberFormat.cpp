#include "platform/base/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace platform {

namespace {

std::optional<QLocale>& localeOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

QLocale currentLocale()
{
    const std::optional<QLocale>& forced = localeOverride();
    return forced ? *forced : QLocale();
}

struct Mask {
    bool forceSign = false;
    int wholeZeros = 0;   // "0" placeholders before the point: the least number of whole digits
    int maxDecimals = 0;  // placeholders after the point
    int minDecimals = 0;  // up to the last "0" after the point: decimals always shown
};

Mask parseMask(const QString& text)
{
    Mask mask;
    bool afterPoint = false;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '+': mask.forceSign = true; break;
        case '.': afterPoint = true; break;
        case '#':
            if (afterPoint) ++mask.maxDecimals;
            break;
        case '0':
            if (afterPoint) mask.minDecimals = ++mask.maxDecimals;
            else ++mask.wholeZeros;
            break;
        default: break;
        }
    }
    return mask;
}

// The exact decimal expansion of a finite, non-negative double ("2.67499999999999982236431605997495353221893310546875").
// A double's lowest mantissa bit is 2^(e-53) for a value m * 2^e with 0.5 <= m < 1, so 53 - e
// decimals (at most 1074, the subnormal limit) write it without rounding.
std::string exactExpansion(double magnitude)
{
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int precision = magnitude == 0.0 ? 0 : std::clamp(53 - exponent, 0, 1074);
    std::array<char, 1500> buffer{}; // 309 whole digits, the point and 1074 decimals at most
    const std::to_chars_result r =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, precision);
    return std::string(buffer.data(), r.ptr);
}

} // namespace

QString NumberFormat::format(double value, const QString& mask)
{
    const Mask m = parseMask(mask);
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) {
        if (value < 0) return QStringLiteral("-INF");
        return m.forceSign ? QStringLiteral("+INF") : QStringLiteral("INF");
    }

    const std::string expansion = exactExpansion(std::fabs(value));
    const std::size_t point = expansion.find('.');
    const std::string whole = expansion.substr(0, point);
    const std::string decimals = point == std::string::npos ? std::string() : expansion.substr(point + 1);
    const std::size_t places = static_cast<std::size_t>(m.maxDecimals);

    // All kept digits as one number, so that rounding carries across the point.
    std::string digits = whole + decimals.substr(0, places);
    digits.append(places - std::min(places, decimals.size()), '0');
    // The expansion is exact, so the first dropped digit alone decides: 5 or more is at least half.
    if (decimals.size() > places && decimals[places] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) digits.insert(digits.begin(), '1');
        else ++digits[i - 1];
    }
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });

    std::string wholeOut = digits.substr(0, digits.size() - places);
    std::string fractionOut = digits.substr(digits.size() - places);
    wholeOut.erase(0, std::min(wholeOut.find_first_not_of('0'), wholeOut.size()));
    if (wholeOut.size() < static_cast<std::size_t>(m.wholeZeros)) {
        wholeOut.insert(0, static_cast<std::size_t>(m.wholeZeros) - wholeOut.size(), '0');
    }
    while (fractionOut.size() > static_cast<std::size_t>(m.minDecimals) && fractionOut.back() == '0') {
        fractionOut.pop_back();
    }
    if (wholeOut.empty() && fractionOut.empty()) wholeOut = "0";

    QString out;
    out.reserve(static_cast<int>(wholeOut.size() + fractionOut.size()) + 2);
    if (value < 0 && !zero) out += QLatin1Char('-');
    else if (m.forceSign) out += QLatin1Char('+');
    out += QLatin1String(wholeOut.data(), static_cast<int>(wholeOut.size()));
    if (!fractionOut.empty()) {
        out += currentLocale().decimalPoint();
        out += QLatin1String(fractionOut.data(), static_cast<int>(fractionOut.size()));
    }
    return out;
}

QChar NumberFormat::decimalSeparator()
{
    return currentLocale().decimalPoint();
}

void NumberFormat::setLocaleOverride(const QLocale& locale)
{
    localeOverride() = locale;
}

void NumberFormat::clearLocaleOverride()
{
    localeOverride().reset();
}

} // namespace platform
