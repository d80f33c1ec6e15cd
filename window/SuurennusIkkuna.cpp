#include "window/SuurennusIkkuna.h"

#include "canvas/KuvaMittaKangas.h"
#include "canvas/SuurennusKangasLuokka.h"
#include "platform/shell/PointerButtons.h"
#include "platform/shell/WindowList.h"
#include "services/MainMenuBar.h"
#include "services/MenuName.h"
#include "services/Settings.h"
#include "window/KuvaIkkuna.h"

namespace {
constexpr int kMinimumSide = 64;
constexpr int kMaximumSide = 32000;
constexpr int kRedrawMs = 100;
} // namespace

SuurennusIkkuna::SuurennusIkkuna(QWidget* parent) : platform::Window(parent)
{
    // Layout step: title, menu bar, design size; the canvas fills the window and follows its size.
    setWindowTitle(QStringLiteral("\u260C"));
    setSharedMenuBar(MainMenuBar::instance());
    // A companion never takes the focus from its image window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    Canvas1 = new SuurennusKangasLuokka(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setMinimumSize(kMinimumSide, kMinimumSide);
    Canvas1->setMaximumSize(kMaximumSide, kMaximumSide);
    setCentralWidget(Canvas1);
    setContentSize(kDesignWidth, kDesignHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kRedrawMs);
    connect(Timer1, &QTimer::timeout, this, &SuurennusIkkuna::Timer1_Action);
    Timer1->start();

    registerMenuHandler(MenuName::kMenuArkistokMenuSulje, &SuurennusIkkuna::_kMenuArkistokMenuSulje_Action);
    Event_Open();
}

SuurennusIkkuna::~SuurennusIkkuna() = default;

// Binds the magnifier to the front image window. It draws that window's document as it is at each
// paint (another file, a turn), so that it always magnifies what the image canvas shows and
// measures it against the same drawn size.
void SuurennusIkkuna::Event_Open()
{
    KuvaIkkuna* owner = platform::WindowList::instance().first<KuvaIkkuna>();
    Canvas1->setKohde(owner, owner ? owner->KuvaMittaKangas1 : nullptr);
    KokonaanAvattu = true;
}

void SuurennusIkkuna::Event_Close()
{
    Timer1->stop();
    storePlace();
    storeSize();
}

// Only the user's own dragging, which happens with a button down, is stored; a place set by code
// leaves the stored values alone.
void SuurennusIkkuna::Event_Moved()
{
    if (!KokonaanAvattu || !platform::PointerButtons::anyDown()) return;
    storePlace();
}

void SuurennusIkkuna::Event_Resized()
{
    if (!KokonaanAvattu || !platform::PointerButtons::anyDown()) return;
    storeSize();
}

// A magnifier without an image window (its window has closed, or there was none when it opened)
// has nothing to show: it closes itself here, outside any paint.
void SuurennusIkkuna::Timer1_Action()
{
    if (Canvas1->kohdeKangas() == nullptr) {
        Canvas1->setKohde(nullptr, nullptr);
        close();
        return;
    }
    Canvas1->update();
}

void SuurennusIkkuna::storePlace() const
{
    Settings::setWholeNumber(Settings::Key::Sli_top, contentTop());
    Settings::setWholeNumber(Settings::Key::Sli_left, contentLeft());
}

void SuurennusIkkuna::storeSize() const
{
    Settings::setWholeNumber(Settings::Key::Sli_lev, contentWidth());
    Settings::setWholeNumber(Settings::Key::Sli_kor, contentHeight());
}

bool SuurennusIkkuna::_kMenuArkistokMenuSulje_Action()
{
    close();
    return true;
}
