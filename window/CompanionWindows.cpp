#include "window/CompanionWindows.h"

#include "canvas/KuvaMittaKangas.h"
#include "canvas/SuurennusKangasLuokka.h"
#include "info/InfoIkkuna.h"
#include "platform/base/Numbers.h"
#include "platform/shell/Screens.h"
#include "platform/shell/WindowList.h"
#include "services/MenuName.h"
#include "services/Settings.h"
#include "window/KuvaIkkuna.h"
#include "window/SuurennusIkkuna.h"
#include "window/WholePictureCheck.h"

#include <algorithm>

namespace {
constexpr std::int64_t kLowestSavedPlace = 30; // a saved top or left must lie above this

// Walks the list from the front, reading its length again before each step, and returns the first
// window of type T whose owner is owner.
template <class T, class OwnerOf>
T* firstOwnedBy(const KuvaIkkuna* owner, OwnerOf ownerOf)
{
    if (!owner) return nullptr;
    const platform::WindowList& list = platform::WindowList::instance();
    for (int i = 0; i < list.count(); ++i) {
        auto* window = qobject_cast<T*>(list.at(i));
        if (window && !window->isClosed() && ownerOf(window) == owner) return window;
    }
    return nullptr;
}

int clampedToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, -32000, 32000));
}
} // namespace

SuurennusIkkuna* CompanionWindows::magnifierOf(const KuvaIkkuna* owner)
{
    return firstOwnedBy<SuurennusIkkuna>(owner, [](SuurennusIkkuna* m) -> const QObject* {
        return m->Canvas1() ? m->Canvas1()->KohdeIkkuna() : nullptr;
    });
}

InfoIkkuna* CompanionWindows::informationOf(const KuvaIkkuna* owner)
{
    return firstOwnedBy<InfoIkkuna>(owner, [](InfoIkkuna* i) -> const QObject* { return i->KohdeIkkuna(); });
}

CompanionWindows::Saved CompanionWindows::savedMagnifierGeometry()
{
    Saved s;
    s.width = Settings::wholeNumber(Settings::Key::Sli_lev);
    s.height = Settings::wholeNumber(Settings::Key::Sli_kor);
    s.top = Settings::wholeNumber(Settings::Key::Sli_top);
    s.left = Settings::wholeNumber(Settings::Key::Sli_left);
    return s;
}

CompanionWindows::Saved CompanionWindows::savedInformationGeometry()
{
    Saved s;
    s.width = Settings::wholeNumber(Settings::Key::Ili_lev);
    s.height = Settings::wholeNumber(Settings::Key::Ili_kor);
    s.top = Settings::wholeNumber(Settings::Key::Ili_top);
    s.left = Settings::wholeNumber(Settings::Key::Ili_left);
    return s;
}

// The centre is taken within the available area itself, whose origin need not be 0,0 (a panel on
// the left or top, or a main screen that is not the first in the desktop's coordinates).
QRect CompanionWindows::placement(const Saved& saved, int width, int height, const QRect& area)
{
    QRect r(0, 0, width, height);
    if (saved.width > 0) r.setWidth(clampedToInt(saved.width));
    if (saved.height > 0) r.setHeight(clampedToInt(saved.height));
    const std::int64_t top =
        saved.top > kLowestSavedPlace
            ? saved.top
            : area.y() + platform::Numbers::truncate(area.height() / 2.0 - r.height() / 2.0);
    const std::int64_t left =
        saved.left > kLowestSavedPlace
            ? saved.left
            : area.x() + platform::Numbers::truncate(area.width() / 2.0 - r.width() / 2.0);
    r.moveTo(clampedToInt(left), clampedToInt(top));
    return r;
}

void CompanionWindows::place(platform::Window* companion, const Saved& saved)
{
    const QRect area = platform::Screens::availableGeometry();
    // The title bar lies above the content: what must stay on a screen is the frame's top.
    const QMargins frame = platform::Screens::frameMargins();
    QRect r = placement(saved, companion->contentWidth(), companion->contentHeight(), area);
    // A saved place that leaves the window out of reach on today's screens gives way to the centre.
    if (!platform::Screens::reaches(r.marginsAdded(frame), Settings::kGrip)) {
        Saved sizeOnly;
        sizeOnly.width = saved.width;
        sizeOnly.height = saved.height;
        r = placement(sizeOnly, companion->contentWidth(), companion->contentHeight(), area);
    }
    // Centred at nearly the area's height, the title bar would still be above it: the window moves
    // down until its title bar is on the area.
    if (!platform::Screens::reaches(r.marginsAdded(frame), Settings::kGrip) && r.top() - frame.top() < area.top())
        r.moveTop(area.top() + frame.top());
    companion->setContentSize(r.width(), r.height());
    companion->setContentTop(r.top());
    companion->setContentLeft(r.left());
}

void CompanionWindows::centre(platform::Window* companion)
{
    place(companion, Saved());
}

void CompanionWindows::showBeside(platform::Window* companion, KuvaIkkuna*)
{
    // The command's companion comes up as the front, active window: File > Close and Ctrl+W then
    // close it. Only this first showing activates it: when the companion timer shows it again, the
    // image window the user brought forward keeps the focus. The window system is told so when the
    // native window is made, which is at this first showing; so the window is made as one that
    // does not take the focus by being shown, and this showing asks for the focus explicitly.
    companion->setAttribute(Qt::WA_ShowWithoutActivating, true);
    companion->showAndRaise();
}

void CompanionWindows::toggleMagnifier(KuvaIkkuna* owner, bool centred)
{
    if (!owner || !owner->KuvaMittaKangas1() || !owner->KuvaMittaKangas1()->hasPicture()) return;
    if (InfoIkkuna* info = informationOf(owner)) info->close();
    if (SuurennusIkkuna* magnifier = magnifierOf(owner)) {
        magnifier->close();
        return;
    }
    // The magnifier draws the whole picture: without it, it would stay empty. It shows at once and
    // draws the picture when it arrives (the magnifier says so itself when it then cannot be had);
    // one that the memory budget still refuses now is not shown.
    if (ImageDocument* document = owner->document()) {
        if (document->askForWholePicture() == ImageDocument::WholePicture::Missing) {
            WholePictureCheck::reportMissing(*document, QStringLiteral("Show Magnifier"));
            return;
        }
    }
    auto* magnifier = new SuurennusIkkuna();
    if (centred) centre(magnifier);
    else place(magnifier, savedMagnifierGeometry());
    showBeside(magnifier, owner);
}

void CompanionWindows::toggleInformation(KuvaIkkuna* owner)
{
    if (!owner || !owner->KuvaMittaKangas1() || !owner->KuvaMittaKangas1()->hasPicture()) return;
    if (owner->KohdeTiedosto().isEmpty()) return;
    if (SuurennusIkkuna* magnifier = magnifierOf(owner)) magnifier->close();
    if (InfoIkkuna* info = informationOf(owner)) {
        info->close();
        return;
    }
    auto* info = new InfoIkkuna();
    // File > Close and its shortcut close the window in front whatever its kind; the information
    // window gets its Close here, from the command that makes it.
    info->registerMenuHandler(MenuName::kMenuArkistokMenuSulje, [info] {
        info->close();
        return true;
    });
    place(info, savedInformationGeometry());
    info->setKohde(owner, owner->document());
    info->TuoTiedot(owner->KohdeTiedosto());
    showBeside(info, owner);
}
