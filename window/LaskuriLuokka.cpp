#include "window/LaskuriLuokka.h"

#include "platform/shell/WindowList.h"
#include "services/SharedState.h"
#include "window/KuvaIkkuna.h"

LaskuriLuokka::LaskuriLuokka(QObject* parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &LaskuriLuokka::Event_Action);
}

void LaskuriLuokka::Event_Action()
{
    SharedState* app = SharedState::current();
    if (!app) return;
    if (KuvaIkkuna* front = platform::WindowList::instance().first<KuvaIkkuna>()) app->PaallimmainenIkkuna = front;
    // The magnifier and information windows follow their image window here once they exist.
}
