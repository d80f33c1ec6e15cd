/*
 * Draws a line of text rotated about its origin, then shifted so that the rotated box's bounding
 * rectangle starts at the given point.
 */
#include "platform/shell/RotatedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QTransform>

namespace platform {

void RotatedText::draw(QPainter& painter, const QString& text, double x, double y, double degrees)
{
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(painter.font());
    const QRectF lineBox(0.0, 0.0, metrics.horizontalAdvance(text), metrics.height());

    QTransform turn;
    turn.rotate(degrees);
    const QRectF turned = turn.mapRect(lineBox);

    painter.save();
    // Example at 270 degrees: a box 50 wide and 12 high maps to x 0..12 and y -50..0, so 50 is
    // added to y and the text fills y .. y + 50.
    painter.translate(x - turned.left(), y - turned.top());
    painter.rotate(degrees);
    painter.drawText(QPointF(0.0, metrics.ascent()), text);
    painter.restore();
}

} // namespace platform
