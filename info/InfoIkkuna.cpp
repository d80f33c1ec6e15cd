#include "info/InfoIkkuna.h"

#include "services/MainMenuBar.h"
#include "services/SharedState.h"

namespace {
constexpr int kDesignWidth = 600;
constexpr int kDesignHeight = 600;
} // namespace

InfoIkkuna::InfoIkkuna(QWidget* parent) : platform::Window(parent)
{
    setSharedMenuBar(MainMenuBar::instance());
    setWindowTitle(QStringLiteral("Info"));
    setMinimumSize(64, 64);
    setContentSize(kDesignWidth, kDesignHeight);
    Event_Open();
}

InfoIkkuna::~InfoIkkuna() = default;

void InfoIkkuna::Event_Open() {}

void InfoIkkuna::TuoTiedot(const QString&) {}

void InfoIkkuna::Event_Close()
{
    SharedState* app = SharedState::current();
    if (!app) return;
    app->InfoIkkunanTop = contentTop();
    app->InfoIkkunanLeft = contentLeft();
    app->InfoIkkunanLeveys = contentWidth();
    app->InfoIkkunanKorkeus = contentHeight();
}
