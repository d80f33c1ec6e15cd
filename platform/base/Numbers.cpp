#include "platform/base/Numbers.h"

#include "platform/base/NumberFormat.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// The number at the start of t (already trimmed) with the given decimal point, as C-locale text
// for QLocale::c(); the count of characters it took goes to used.
QString leadingNumberText(const QString& t, QChar point, int* used)
{
    int i = 0;
    const int n = t.size();
    QString number;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) number += t[i++];
    bool digits = false;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { number += t[i++]; digits = true; }
    if (i < n && t[i] == point) {
        ++i;
        number += QLatin1Char('.');
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { number += t[i++]; digits = true; }
    }
    if (!digits) {
        *used = 0;
        return QString();
    }
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        int j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) exponent += t[j++];
        bool expDigits = false;
        while (j < n && t[j].isDigit() && t[j].unicode() < 128) { exponent += t[j++]; expDigits = true; }
        if (expDigits) {
            number += exponent;
            i = j;
        }
    }
    *used = i;
    return number;
}

// The number at the start of t (already trimmed) with the given decimal point, or 0 when it
// starts with none.
double leadingNumber(const QString& t, QChar point)
{
    int used = 0;
    const QString number = leadingNumberText(t, point, &used);
    if (used == 0) return 0.0;
    bool ok = false;
    const double v = QLocale::c().toDouble(number, &ok);
    return ok ? v : 0.0;
}

} // namespace

double Numbers::val(const QString& text)
{
    return leadingNumber(text.trimmed(), QLatin1Char('.'));
}

bool Numbers::leadingFiniteNumber(const QString& text, double* value)
{
    *value = 0.0;
    int used = 0;
    const QString number = leadingNumberText(text.trimmed(), QLatin1Char('.'), &used);
    if (used == 0) return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool Numbers::namesNonFiniteNumber(const QString& text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    if (latin.isEmpty()) return false;
    // strtod reads "inf", "infinity" and "nan" in any letter case and overflows to infinity; the
    // decimal point does not matter here, only whether the number is finite.
    char* end = nullptr;
    const double v = std::strtod(latin.constData(), &end);
    return end == latin.constData() + latin.size() && !std::isfinite(v);
}

double Numbers::fromLocaleText(const QString& text, bool* ok)
{
    bool good = false;
    double v = QLocale().toDouble(text.trimmed(), &good);
    if (!good) v = 0.0;
    if (ok) *ok = good;
    return v;
}

double Numbers::leadingLocaleNumber(const QString& text)
{
    return leadingNumber(text.trimmed(), NumberFormat::decimalSeparator());
}

bool Numbers::strictNumber(const QString& text, double* value)
{
    const QString t = text.trimmed();
    *value = 0.0;
    for (const QChar point : {NumberFormat::decimalSeparator(), QChar(QLatin1Char('.'))}) {
        int used = 0;
        const QString number = leadingNumberText(t, point, &used);
        if (used == 0 || used != t.size()) continue;
        bool ok = false;
        const double v = QLocale::c().toDouble(number, &ok);
        if (!ok) continue;
        *value = v;
        return true;
    }
    return false;
}

std::int64_t Numbers::truncate(double value)
{
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = 9223372036854775807.0; // rounds to 2^63, which is out of range
    if (value <= lo) return std::numeric_limits<std::int64_t>::min();
    if (value >= hi) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::trunc(value));
}

QString Numbers::realText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', 15);
}

} // namespace platform
