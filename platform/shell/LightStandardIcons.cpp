/*
 * Draws the two toolbar extension chevrons in code once, at construction. Only those two standard
 * icons are answered here; every other request is passed to the proxied style.
 */
#include "platform/shell/LightStandardIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform {

namespace {
// A double chevron pointing right (or down), in the text colour of the palette, at the sizes the
// style's own pictures come in (device pixels).
QIcon chevronIcon(bool down, const QColor& colour)
{
    QIcon icon;
    // The 16 and 32 pixel pictures go into one icon, which picks the size that fits.
    for (const int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (down) {
            // Rotating a quarter turn about the origin and then shifting by side maps a point (x,
            // y) to (side - y, x). The right-pointing chevron therefore points down within the
            // same square.
            painter.translate(side, 0);
            painter.rotate(90);
        }
        // Lines are a tenth of the side: 1.6 pixels at 16, 3.2 at 32.
        QPen pen(colour, side / 10.0);
        painter.setPen(pen);
        const double s = side;
        for (const double left : {0.25 * s, 0.5 * s}) {
            QPainterPath path;
            path.moveTo(left, 0.3 * s);
            path.lineTo(left + 0.2 * s, 0.5 * s);
            path.lineTo(left, 0.7 * s);
            painter.drawPath(path);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

LightStandardIcons::LightStandardIcons()
{
    const QColor colour = standardPalette().color(QPalette::WindowText);
    horizontal_ = chevronIcon(false, colour);
    vertical_ = chevronIcon(true, colour);
}

QIcon LightStandardIcons::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton) return horizontal_;
    if (standardIcon == SP_ToolBarVerticalExtensionButton) return vertical_;
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

} // namespace platform
