#include "window/LaskuriLuokka.h"

#include "app/App.h"
#include "platform/WindowList.h"
#include "window/KuvaIkkuna.h"

LaskuriLuokka::LaskuriLuokka(QObject* parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &LaskuriLuokka::Event_Action);
}

void LaskuriLuokka::Event_Action()
{
    App* app = App::instance();
    if (!app) return;
    if (KuvaIkkuna* front = platform::WindowList::instance().first<KuvaIkkuna>()) app->PaallimmainenIkkuna = front;
    // The magnifier and information windows follow their image window here once they exist.
}
