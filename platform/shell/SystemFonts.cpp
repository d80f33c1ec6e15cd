#include "platform/shell/SystemFonts.h"

#include <QApplication>

#include <fontconfig/fontconfig.h>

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

void SystemFonts::loadConfiguration()
{
    // FcInit sets fontconfig's current configuration once; a caller that finds none loads its own
    // and the first one set is kept, so a race with the framework only costs work, never a wrong
    // result.
    FcInit();
}

} // namespace platform
