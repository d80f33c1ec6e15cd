/*
 * Builds size-label text. The pixel part stands alone when the resolution is unusable. Otherwise
 * inches are exactPixels / ppi, and centimetres and points follow from them. Each number is
 * restored a leading zero before a bare separator.
 */
#include "canvas/SizeLabel.h"

#include "platform/base/NumberFormat.h"

#include <QStringList>

#include <cmath>

namespace {
// One point is this many inches; not exactly 1/72, so one inch gives 71.999999424 points.
constexpr double kInchesPerPoint = 0.013888889;
} // namespace

QString SizeLabel::number(double value, const QString& mask)
{
    QString text = platform::NumberFormat::format(value, mask);
    const QChar separator = platform::NumberFormat::decimalSeparator();
    if (text.startsWith(separator)) {
        text.prepend(QLatin1Char('0'));
    } else if (text.size() > 1 && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+'))
               && text.at(1) == separator) {
        // A signed number gets its zero after the sign: "-.5" becomes "-0.5".
        text.insert(1, QLatin1Char('0'));
    }
    return text;
}

QString SizeLabel::build(std::int64_t pixels, double exactPixels, double ppi, const Units& units)
{
    const QString pixelPart = QString::number(pixels) + QStringLiteral(" px");
    // The pixel part comes back here even when units.px is off.
    if (!std::isfinite(ppi) || ppi <= 0.0) return pixelPart;

    // For example, 600 px at 300 ppi gives 2 in, 5.08 cm and 2 / 0.013888889 ≈ 143.9999988 pt
    // before masking.
    const double inches = exactPixels / ppi;
    QStringList parts;
    if (units.px) parts << pixelPart;
    if (units.in) parts << number(inches, QStringLiteral("#.###")) + QStringLiteral(" in");
    if (units.cm) parts << number(inches * 2.54, QStringLiteral("#.##")) + QStringLiteral(" cm");
    if (units.pt) parts << number(inches / kInchesPerPoint, QStringLiteral("#.#")) + QStringLiteral(" pt");
    if (units.ppi) {
        // A whole resolution such as 300 is shown without decimals; 299.5 keeps one.
        const QString mask = ppi == std::floor(ppi) ? QStringLiteral("#") : QStringLiteral("#.#");
        parts << number(ppi, mask) + QStringLiteral(" ppi");
    }
    // With no unit switched on, the label is empty.
    return parts.join(QStringLiteral(" / "));
}
