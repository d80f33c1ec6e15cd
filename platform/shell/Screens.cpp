#include "platform/shell/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {
QRect& areaOverride()
{
    static QRect area;
    return area;
}
int& shiftOverride()
{
    static int state = -1;
    return state;
}
int& altOverride()
{
    static int state = -1;
    return state;
}
} // namespace

QRect Screens::availableGeometry()
{
    if (!areaOverride().isEmpty()) return areaOverride();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return QRect(0, 0, 1280, 800);
    return screens.first()->availableGeometry();
}

void Screens::setAvailableGeometryOverride(const QRect& area)
{
    areaOverride() = area;
}

bool Keyboard::shiftDown()
{
    if (shiftOverride() >= 0) return shiftOverride() != 0;
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool Keyboard::altDown()
{
    if (altOverride() >= 0) return altOverride() != 0;
    return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

void Keyboard::setShiftOverride(int state)
{
    shiftOverride() = state;
}

void Keyboard::setAltOverride(int state)
{
    altOverride() = state;
}

} // namespace platform
