#include "platform/shell/SystemFonts.h"

#include <QApplication>

#include <algorithm>

namespace platform {

QFont SystemFonts::system()
{
    return QApplication::font();
}

QFont SystemFonts::smallSystem()
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    else if (font.pixelSize() > 0) font.setPixelSize(std::max(1, font.pixelSize() * 11 / 13));
    return font;
}

} // namespace platform
