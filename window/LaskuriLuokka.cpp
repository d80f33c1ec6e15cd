#include "window/LaskuriLuokka.h"

#include "canvas/SuurennusKangasLuokka.h"
#include "info/InfoIkkuna.h"
#include "platform/shell/WindowList.h"
#include "services/SharedState.h"
#include "window/KuvaIkkuna.h"
#include "window/SuurennusIkkuna.h"

LaskuriLuokka::LaskuriLuokka(QObject* parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &LaskuriLuokka::Event_Action);
}

namespace {
// A companion is visible exactly while its owner is the front image window and is not minimised.
// Showing it again does not take the focus from the window the user works in.
void follow(QWidget* companion, const QWidget* owner, const QObject* front)
{
    const bool ownerInFront = owner != nullptr && owner == front && !owner->isMinimized();
    if (companion->isVisible() && !ownerInFront) {
        companion->hide();
    } else if (!companion->isVisible() && ownerInFront) {
        // The companion's native window was made not to take the focus when shown (see
        // CompanionWindows::showBeside); setting the attribute now would reach the window system
        // only for a window made from here on.
        companion->setAttribute(Qt::WA_ShowWithoutActivating, true);
        companion->show();
    }
}
} // namespace

void LaskuriLuokka::Event_Action()
{
    SharedState* app = SharedState::current();
    if (!app) return;
    const platform::WindowList& list = platform::WindowList::instance();
    // With no image window in sight the last front image window is kept (and, minimised, it shows
    // no companion).
    // A minimised image window is out of sight, so it is not the front image window here.
    if (KuvaIkkuna* front = KuvaIkkuna::frontImageWindow(KuvaIkkuna::FrontRule::SkipMinimised))
        app->PaallimmainenIkkuna = front;
    const QObject* front = app->PaallimmainenIkkuna.data();
    // By index, the length read again before each step: showing and hiding may reorder the list,
    // and a companion that a reordering lets slip is dealt with on the next tick.
    for (int i = 0; i < list.count(); ++i) {
        QWidget* w = list.at(i);
        if (auto* magnifier = qobject_cast<SuurennusIkkuna*>(w)) {
            follow(magnifier, magnifier->Canvas1()->KohdeIkkuna(), front);
        } else if (auto* info = qobject_cast<InfoIkkuna*>(w)) {
            follow(info, info->KohdeIkkuna(), front);
        }
    }
}
