#pragma once

#include <QString>

class QPainter;

namespace platform {

// Text drawn turned about a corner, in the painter's current font and pen.
class RotatedText {
public:
    // Draws text turned by degrees clockwise on screen (270 reads from bottom to top), placed so
    // that the turned line box (the text's advance by the font's height) has the top-left corner
    // of its bounding rectangle at (x, y). For 270 the text fills x .. x + font height and
    // y .. y + advance.
    static void draw(QPainter& painter, const QString& text, double x, double y, double degrees);
};

} // namespace platform
