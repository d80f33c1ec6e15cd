#include "info/EfixLuokka.h"

#include "info/TermiModule.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/Numbers.h"
#include "platform/imaging/PropertyValueKind.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using platform::NumberFormat;
using platform::Numbers;
using platform::PropertyValue;
using platform::PropertyValueKind;

namespace {

const QString kWhole = QStringLiteral("#");

// A number with a fraction under the 15-place mask, to 15 significant digits at most: a double
// carries 15 to 17 of them, and the places beyond show the binary value's noise (9.3 stored as
// 9.300000000000001, an altitude of 93.3 as 93.299999999999997).
QString fifteenPlaces(double value)
{
    int wholeDigits = 0;
    for (double whole = std::trunc(std::fabs(value)); whole >= 1 && wholeDigits < 16; whole = std::trunc(whole / 10))
        ++wholeDigits;
    const int places = std::max(0, 15 - wholeDigits);
    return NumberFormat::format(value, QStringLiteral("#.") + QString(places, QLatin1Char('#')));
}

// The value as text, as the framework converts a value: numbers with "." and up to 15
// significant digits (whole values without a fraction, large ones in exponent form), Booleans as
// "True" or "False", texts unchanged.
QString valueText(const QVariant& value)
{
    switch (PropertyValue::kindOf(value)) {
    case PropertyValueKind::Missing: return QString();
    case PropertyValueKind::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case PropertyValueKind::Number:
        if (value.type() == QVariant::Double || value.type() == static_cast<QVariant::Type>(QMetaType::Float))
            return Numbers::realText(value.toDouble());
        return value.toString();
    case PropertyValueKind::Text: return value.toString();
    case PropertyValueKind::Array: return value.toStringList().join(QStringLiteral("  |  "));
    case PropertyValueKind::Bytes:
    case PropertyValueKind::Dictionary:
    case PropertyValueKind::Other: return QString();
    }
    return QString();
}

bool isNumber(const QVariant& value)
{
    return PropertyValue::kindOf(value) == PropertyValueKind::Number;
}

bool hasExponent(const QString& text)
{
    return text.contains(QLatin1String("e+"), Qt::CaseInsensitive) || text.contains(QLatin1String("e-"), Qt::CaseInsensitive);
}

// Whether the whole of a text is one number (blanks around it aside), in the user's locale or with
// "." as the point. Only such a text is shown as a number: a text that merely begins with one (a
// firmware version "32.1.A.1.185_0_f500", a joined list "0.313  |  0.329") or holds "e-" inside a
// word keeps all of its characters.
bool wholeTextIsNumber(const QString& text)
{
    double number = 0;
    return Numbers::strictNumber(text, &number);
}

// Up to 21 decimal places, as many as the double carries (its shortest exact rendering), "." as
// the point in every locale, a minus for negative values.
QString coordinateText(double degrees)
{
    if (!std::isfinite(degrees)) return NumberFormat::format(degrees, QStringLiteral("-#"));
    QString text = QString::number(degrees, 'f', QLocale::FloatingPointShortest);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 > 21) {
        text = NumberFormat::format(degrees, QStringLiteral("-#.#####################"));
        const QChar separator = NumberFormat::decimalSeparator();
        const int at = text.indexOf(separator);
        if (at >= 0) text[at] = QLatin1Char('.');
    }
    if (text.startsWith(QLatin1String("0.")) ) text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0."))) text.remove(1, 1);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

} // namespace

QString EfixLuokka::PalautaArvo() const
{
    const PropertyValueKind kind = PropertyValue::kindOf(Value);
    const QString key = Key.toString();
    const QString T = valueText(Value);
    // The locale reading D and the plain reading I: from the number itself when the value is one.
    const double D = isNumber(Value) ? Value.toDouble() : Numbers::leadingLocaleNumber(T);
    const double I = isNumber(Value) ? static_cast<double>(Numbers::truncate(Value.toDouble()))
                                     : static_cast<double>(Numbers::truncate(Numbers::val(T)));

    if (kind == PropertyValueKind::Bytes) return QString();
    if (key == QLatin1String("Latitude") || key == QLatin1String("Longitude"))
        return coordinateText(isNumber(Value) ? Value.toDouble() : D);
    if (key == QLatin1String("FlashPixVersion") || key == QLatin1String("ExifVersion"))
        return TermiModule::Zplit(T, QStringLiteral("  |  ")).join(QLatin1Char('.'));
    if (T.contains(QLatin1Char(':'))) return T;
    if (T.contains(QLatin1Char(','))) {
        QStringList parts = TermiModule::Zplit(T, QStringLiteral(","));
        if (parts.isEmpty()) return T;
        // Only a list of numbers is split and joined again with a blank after each comma; a text
        // that is not one ("CASIO COMPUTER CO.,LTD", "Acme, Inc") is shown as stored.
        if (!std::all_of(parts.cbegin(), parts.cend(), wholeTextIsNumber)) return T;
        for (QString& part : parts) {
            if (!hasExponent(part) || !wholeTextIsNumber(part)) continue;
            const double d = Numbers::leadingLocaleNumber(part);
            const double i = static_cast<double>(Numbers::truncate(Numbers::val(part)));
            part = d != i ? fifteenPlaces(d) : NumberFormat::format(i, kWhole);
        }
        return parts.join(QStringLiteral(", "));
    }
    if (!isNumber(Value) && !wholeTextIsNumber(T)) return T;
    if (D != I) return fifteenPlaces(D);
    if (hasExponent(T)) return NumberFormat::format(I, kWhole);
    if (D == 0 && I == 0 && T != QLatin1String("0")) return T;
    const QString F = fifteenPlaces(D);
    return F.size() < T.size() ? T : NumberFormat::format(I, kWhole);
}

double EfixLuokka::PalautaNumerinenArvo() const
{
    if (Key.toString() != QLatin1String("ExposureBiasValue")) return 0;
    if (isNumber(Value)) return Value.toDouble();
    return Numbers::leadingLocaleNumber(valueText(Value));
}

std::optional<double> EfixLuokka::numericValue() const
{
    if (isNumber(Value)) return Value.toDouble();
    if (PropertyValue::kindOf(Value) != PropertyValueKind::Text) return std::nullopt;
    double number = 0;
    if (!Numbers::strictNumber(Value.toString(), &number)) return std::nullopt;
    return number;
}
