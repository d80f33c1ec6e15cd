/*
 * Reports screen areas, the sizes of window frames and the live state of the modifier keys, each
 * with a static override. Overrides win when set: a non-empty rect for the area, a margins value
 * until it is reset, and 0 or 1 for a key, with -1 for none. reaches() tests a window rect against
 * every screen's available area. frameMargins() takes the largest frame that shown windows report,
 * and estimates a title bar on X11 and Wayland until one does.
 */
#include "platform/shell/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <optional>

#include <algorithm>

namespace platform {

namespace {
QRect& areaOverride()
{
    static QRect area;
    return area;
}
std::optional<QMargins>& marginsOverride()
{
    static std::optional<QMargins> margins;
    return margins;
}
// A title bar's height, for the frame of a decorated window before the window system has told any.
constexpr int kEstimatedTitleBar = 32;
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
    // With no screens known, 1280 by 800 at the origin is returned.
    if (screens.isEmpty()) return QRect(0, 0, 1280, 800);
    return screens.first()->availableGeometry();
}

QVector<QRect> Screens::availableGeometries()
{
    if (!areaOverride().isEmpty()) return {areaOverride()};
    QVector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    return areas;
}

bool Screens::reaches(const QRect& rect, int grip)
{
    const QVector<QRect> areas = availableGeometries();
    // Without any area (no override and no screens), every rect counts as reachable.
    if (areas.isEmpty()) return true;
    for (const QRect& area : areas) {
        // 64-bit sums keep x + width from overflowing int. Example: rect x 100 width 400 on an
        // area with x 0 and width 300 overlaps min(500, 300) - max(100, 0) = 200, enough for a
        // grip of 40 if the top also lies within y .. y + height - 40.
        const qint64 overlap = qint64(std::min(rect.x() + qint64(rect.width()), area.x() + qint64(area.width()))) -
                               std::max(rect.x(), area.x());
        const bool topOnArea = rect.y() >= area.y() && rect.y() <= area.y() + qint64(area.height()) - grip;
        if (topOnArea && overlap >= grip) return true;
    }
    return false;
}

void Screens::setAvailableGeometryOverride(const QRect& area)
{
    areaOverride() = area;
}

QMargins Screens::frameMargins()
{
    if (marginsOverride()) return *marginsOverride();
    QMargins largest;
    bool reported = false;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() == Qt::Popup || window->type() == Qt::ToolTip) continue;
        const QMargins m = window->frameMargins();
        // Null margins mean this window has no frame reported yet, so it does not count as
        // reported.
        if (m.isNull()) continue;
        reported = true;
        // Each side's maximum is taken separately, so the result may combine the sides of
        // different windows.
        largest = QMargins(std::max(largest.left(), m.left()), std::max(largest.top(), m.top()),
                           std::max(largest.right(), m.right()), std::max(largest.bottom(), m.bottom()));
    }
    if (reported) return largest;
    const QString platform = QGuiApplication::platformName();
    // Only a title bar is estimated; the borders stay 0.
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return QMargins(0, kEstimatedTitleBar, 0, 0);
    return QMargins();
}

void Screens::setFrameMarginsOverride(const QMargins& margins)
{
    marginsOverride() = margins;
}

void Screens::restoreFrameMargins()
{
    marginsOverride().reset();
}

bool Keyboard::shiftDown()
{
    if (shiftOverride() >= 0) return shiftOverride() != 0;
    // queryKeyboardModifiers asks the platform for the current state rather than reading it from
    // the last event.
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
