#include "window/SuurennusIkkuna.h"

#include "canvas/SuurennusKangasLuokka.h"
#include "document/ImageDocument.h"
#include "platform/shell/PointerButtons.h"
#include "platform/shell/WindowList.h"
#include "services/MainMenuBar.h"
#include "services/MenuName.h"
#include "services/Settings.h"
#include "window/KuvaIkkuna.h"
#include "window/WholePictureCheck.h"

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
    canvas_ = new SuurennusKangasLuokka(this);
    canvas_->setObjectName(QStringLiteral("Canvas1"));
    canvas_->setMinimumSize(kMinimumSide, kMinimumSide);
    canvas_->setMaximumSize(kMaximumSide, kMaximumSide);
    setCentralWidget(canvas_);
    setContentSize(kDesignWidth, kDesignHeight);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(kRedrawMs);
    connect(timer_, &QTimer::timeout, this, &SuurennusIkkuna::Timer1_Action);
    timer_->start();

    registerMenuHandler(MenuName::kMenuArkistokMenuSulje, &SuurennusIkkuna::_kMenuArkistokMenuSulje_Action);
    Event_Open();
}

SuurennusIkkuna::~SuurennusIkkuna() = default;

// Binds the magnifier to the front image window. It draws that window's document as it is at each
// paint (another file, a turn, the whole picture arriving after a reduced first look), and asks the
// window at each paint where the pointer is over its canvas and at what size that canvas draws the
// picture, so that it always magnifies what the image window shows.
void SuurennusIkkuna::Event_Open()
{
    KuvaIkkuna* owner = KuvaIkkuna::frontImageWindow();
    if (owner) {
        const QPointer<KuvaIkkuna> window(owner);
        canvas_->setKohde(owner, owner->document(), [window] {
            SuurennusKangasLuokka::Aim aim;
            if (window) {
                aim.hover = window->hoverPoint();
                aim.drawn = window->drawnPictureSize();
            }
            return aim;
        });
        // A whole decode that ends without the whole picture (other pictures took the memory it
        // needed) would leave the magnifier empty: the user learns why and the magnifier closes.
        // Nothing is decoded again here, on the interface thread; the magnifier command asks for
        // the picture again when the user opens it once more.
        ImageDocument* document = owner->document();
        connect(document, &ImageDocument::wholePictureArrived, this, [this, document] {
            if (!document->wholePictureMissing() || isClosed()) return;
            WholePictureCheck::reportMissing(*document, QStringLiteral("Show Magnifier"));
            close();
        });
    } else {
        canvas_->setKohde(nullptr, nullptr, {});
    }
    kokonaanAvattu_ = true;
}

void SuurennusIkkuna::Event_Close()
{
    timer_->stop();
    storePlace();
    storeSize();
}

// Only the user's own dragging, which happens with a button down, is stored; a place set by code
// leaves the stored values alone.
void SuurennusIkkuna::Event_Moved()
{
    if (!kokonaanAvattu_ || !platform::PointerButtons::anyDown()) return;
    storePlace();
}

void SuurennusIkkuna::Event_Resized()
{
    if (!kokonaanAvattu_ || !platform::PointerButtons::anyDown()) return;
    storeSize();
}

// A magnifier without an image window (its window has closed, or there was none when it opened)
// has nothing to show: it closes itself here, outside any paint.
void SuurennusIkkuna::Timer1_Action()
{
    if (!canvas_->hasKohde()) {
        canvas_->setKohde(nullptr, nullptr, {});
        close();
        return;
    }
    canvas_->update();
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
