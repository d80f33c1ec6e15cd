#include "window/KuvaIkkuna.h"

#include "canvas/KuvaMittaKangas.h"
#include "platform/base/Exceptions.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/Numbers.h"
#include "platform/base/SystemLog.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/shell/DefaultApplication.h"
#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/Screens.h"
#include "platform/shell/SystemFonts.h"
#include "platform/shell/WindowList.h"
#include "services/FileTypes1.h"
#include "services/Kielimoduli.h"
#include "services/MainMenuBar.h"
#include "services/Settings.h"
#include "services/SharedState.h"
#include "services/WindowMenuItem.h"
#include "info/InfoIkkuna.h"
#include "window/CompanionWindows.h"
#include "window/CropSaver.h"
#include "window/NSToolbarMain.h"
#include "window/ResonValintaIkkuna.h"
#include "window/SuurennusIkkuna.h"
#include "window/WholePictureCheck.h"
#include "window/WholePictureWait.h"
#include "window/WindowFitting.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDesignWidth = 760;
constexpr int kDesignHeight = 500;
constexpr int kMinimumSide = 64;
constexpr int kMaximumSide = 32000;
constexpr int kStripHeight = 20;       // the strip below the canvas that holds the two labels
constexpr int kOpeningMinimumSide = 200;

QLabel* makeStripLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(platform::SystemFonts::smallSystem());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

std::function<void()>& openDialog()
{
    static std::function<void()> dialog;
    return dialog;
}

int toSide(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaximumSide));
}

} // namespace

KuvaIkkuna::KuvaIkkuna(QWidget* parent) : platform::Window(parent)
{
    // Layout step: title and menu bar, then the design values.
    setWindowTitle(Kielimoduli::kTitleKuva());
    setSharedMenuBar(MainMenuBar::instance());
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->setMinimumSize(kMinimumSide, kMinimumSide);
    content->setMaximumSize(kMaximumSide, kMaximumSide);
    setCentralWidget(content);
    setContentSize(kDesignWidth, kDesignHeight);
    setDocumentWindow(true);

    document_ = new ImageDocument(this);
    saver_ = std::make_unique<CropSaver>(document_);
    wholeWait_ = new WholePictureWait(this, document_);
    createControls();
    AddMenuHandlers();
    KuvaMittaKangas1_->Event_Open();
    Event_Open();
}

KuvaIkkuna::~KuvaIkkuna()
{
    if (winMenu_) {
        if (platform::MenuItem* menu = winMenu_->parentItem()) menu->removeMenu(winMenu_);
        delete winMenu_;
        winMenu_ = nullptr;
    }
}

void KuvaIkkuna::createControls()
{
    QWidget* content = centralWidget();

    KuvaMittaKangas1_ = new KuvaMittaKangas(document_, content);
    KuvaMittaKangas1_->setObjectName(QStringLiteral("KuvaMittaKangas1"));
    KuvaMittaKangas1_->setGeometry(0, 0, kDesignWidth, kDesignHeight - kStripHeight);
    KuvaMittaKangas1_->setFocusPolicy(Qt::NoFocus);

    Prosenttimaara_ = makeStripLabel(content, "Prosenttimaara", QRect(20, 482, 100, 16));

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(300);
    connect(Timer1_, &QTimer::timeout, this, &KuvaIkkuna::Timer1_Action);
    Timer1_->start();

    TiedostoPolku_ = makeStripLabel(content, "TiedostoPolku", QRect(146, 482, 594, 16));
    TiedostoPolku_->installEventFilter(this);

    Timer2_ = new QTimer(this);
    Timer2_->setObjectName(QStringLiteral("Timer2"));
    Timer2_->setInterval(100);
    connect(Timer2_, &QTimer::timeout, this, &KuvaIkkuna::Timer2_Action);

    fitting_ = new WindowFitting(this);
    createToolbarActions();

    content->installEventFilter(this);
    layoutControls();
}

// The canvas is locked to all four edges, the zoom label to the left and bottom, the path label to
// the left, right and bottom.
void KuvaIkkuna::layoutControls()
{
    const QWidget* content = centralWidget();
    const int w = content->width();
    const int h = content->height();
    KuvaMittaKangas1_->setGeometry(0, 0, w, h - kStripHeight);
    Prosenttimaara_->setGeometry(20, h - 18, 100, 16);
    TiedostoPolku_->setGeometry(146, h - 18, w - 146 - 20, 16);
}

bool KuvaIkkuna::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        layoutControls();
    } else if (watched == TiedostoPolku_ && event->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent*>(event)->pos();
        TiedostoPolku_MouseDown(p.x(), p.y());
    }
    return platform::Window::eventFilter(watched, event);
}

void KuvaIkkuna::createToolbarActions()
{
    using C = ToolbarCommand;
    const auto make = [this](C command, const QString& name, auto run) {
        auto* action = new QAction(name, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, run);
        toolbarActions_[static_cast<int>(command)] = action;
    };
    make(C::Open, QStringLiteral("toolbarOpen"), [] {
        if (openDialog()) openDialog()();
    });
    make(C::New, QStringLiteral("toolbarNew"),
         [this] { platform::MenuDispatcher::instance().runCommand(MenuName::kMenuArkistokMenuUusi, this); });
    make(C::SaveInSourceType, QStringLiteral("toolbarSaveInSourceType"), [this] {
        if (!document_->hasSavableCrop()) return;
        wholeWait_->run(QStringLiteral("SaveInSourceType"), QStringLiteral("Save"), [this] { saver_->saveInSourceType(); });
    });
    make(C::Deselect, QStringLiteral("toolbarDeselect"), [this] { _kMenuTyokalutkMenuPoistaValinta_Action(); });
    make(C::Magnifier, QStringLiteral("toolbarMagnifier"), [this] { CompanionWindows::toggleMagnifier(this, false); });
    make(C::Information, QStringLiteral("toolbarInformation"), [this] { _kMenuTyokalutInfo_Action(); });
}

QAction* KuvaIkkuna::toolbarAction(ToolbarCommand command) const
{
    return toolbarActions_[static_cast<int>(command)];
}

void KuvaIkkuna::setOpenDialog(std::function<void()> dialog)
{
    openDialog() = std::move(dialog);
}

// The window's commands, in the design's order of registration. The item names are MenuName
// constants, so a name without an item in the menu bar does not compile.
void KuvaIkkuna::AddMenuHandlers()
{
    using N = MenuName;
    auto ppi = [this](N name, int value) {
        registerMenuHandler(name, [this, value] { return _MenuResoluutioNppi_Action(value); });
    };
    registerMenuHandler(N::kMenuTyokalutkMenuPyoritaOikealle, &KuvaIkkuna::_kMenuTyokalutkMenuPyoritaOikealle_Action);
    registerMenuHandler(N::kMenuTyokalutkMenuPyoritaVasemmalle, &KuvaIkkuna::_kMenuTyokalutkMenuPyoritaVasemmalle_Action);
    registerMenuHandler(N::kMenuTyokalutkMenuPystypeilikuva, &KuvaIkkuna::_kMenuTyokalutkMenuPystypeilikuva_Action);
    registerMenuHandler(N::kMenuTyokalutkMenuVaakapeilikuva, &KuvaIkkuna::_kMenuTyokalutkMenuVaakapeilikuva_Action);
    registerMenuHandler(N::kMenuArkistokMenuTallennaNimella, &KuvaIkkuna::_kMenuArkistokMenuTallennaNimella_Action);
    registerMenuHandler(N::MenuFileTallenna, &KuvaIkkuna::_MenuFileTallenna_Action);
    registerMenuHandler(N::kMenuNaytaIn, &KuvaIkkuna::_kMenuNaytaIn_Action);
    registerMenuHandler(N::kMenuNaytacm, &KuvaIkkuna::_kMenuNaytacm_Action);
    registerMenuHandler(N::kMenuNaytappi, &KuvaIkkuna::_kMenuNaytappi_Action);
    registerMenuHandler(N::kMenuNaytapx, &KuvaIkkuna::_kMenuNaytapx_Action);
    registerMenuHandler(N::kMenuNaytapt, &KuvaIkkuna::_kMenuNaytapt_Action);
    ppi(N::MenuResoluutio150ppi, 150);
    ppi(N::MenuResoluutio170ppi, 170);
    ppi(N::MenuResoluutio1000ppi, 1000);
    ppi(N::MenuResoluutio1200ppi, 1200);
    ppi(N::MenuResoluutio200ppi, 200);
    ppi(N::MenuResoluutio240ppi, 240);
    ppi(N::MenuResoluutio270ppi, 270);
    ppi(N::MenuResoluutio300ppi, 300);
    ppi(N::MenuResoluutio360ppi, 360);
    ppi(N::MenuResoluutio600ppi, 600);
    ppi(N::MenuResoluutio800ppi, 800);
    registerMenuHandler(N::MenuResoluutioMuu, &KuvaIkkuna::_MenuResoluutioMuu_Action);
    registerMenuHandler(N::kMenuNaytaKokonaytto, &KuvaIkkuna::_kMenuNaytaKokonaytto_Action);
    registerMenuHandler(N::kMenuTyokalutkMenuPoistaValinta, &KuvaIkkuna::_kMenuTyokalutkMenuPoistaValinta_Action);
    ppi(N::MenuResoluutio132ppi, 132);
    ppi(N::MenuResoluutio264ppi, 264);
    ppi(N::MenuResoluutio326ppi, 326);
    registerMenuHandler(N::kMenuArkistokMenuSulje, &KuvaIkkuna::_kMenuArkistokMenuSulje_Action);
    registerMenuHandler(N::MenuTyokalutSuurennuslasi, &KuvaIkkuna::_MenuTyokalutSuurennuslasi_Action);
    registerMenuHandler(N::kMenuTyokalutInfo, &KuvaIkkuna::_kMenuTyokalutInfo_Action);
    registerMenuHandler(N::ArkistoMenuPalajastaFinderissa, &KuvaIkkuna::_ArkistoMenuPalajastaFinderissa_Action);
    registerMenuHandler(N::MenuNaytaUsemask, &KuvaIkkuna::_MenuNaytaUsemask_Action);
    registerMenuHandler(N::WindowMenuPienenna, &KuvaIkkuna::_WindowMenuPienenna_Action);
    registerMenuHandler(N::WindowMenuZoomaa, &KuvaIkkuna::_WindowMenuZoomaa_Action);
}

// ---- Opening, placement, drops, mouse, keys, moving and closing -------------------------------

QSize KuvaIkkuna::openingCanvasSize()
{
    // As Event_Open sizes the content; the canvas fills it above the label strip.
    const std::int64_t width = std::max<std::int64_t>(Settings::wholeNumber(Settings::Key::Kvi_lev), kOpeningMinimumSide);
    const std::int64_t height = std::max<std::int64_t>(Settings::wholeNumber(Settings::Key::Kvi_kor), kOpeningMinimumSide);
    return QSize(toSide(width), std::max(0, toSide(height) - kStripHeight));
}

qreal KuvaIkkuna::openingPixelRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void KuvaIkkuna::Event_Open()
{
    setAcceptDrops(true);

    // The toolbar, shown above the canvas; the window's content size leaves it out.
    auto* toolbar = new NSToolbarMain(this);
    MainToolbar_ = toolbar;
    addToolBar(Qt::TopToolBarArea, MainToolbar_);
    MainToolbar_->setVisible(true);

    KuvaMittaKangas* c = KuvaMittaKangas1_;
    // A missing or non-finite stored value gives 300.
    document_->setResolution(Settings::realNumber(Settings::Key::dpiarvo));
    c->setNayta_cm(Settings::boolean(Settings::Key::Nayta_cm));
    c->setNayta_in(Settings::boolean(Settings::Key::Nayta_in));
    c->setKaytaMaskia(Settings::boolean(Settings::Key::UseMask));
    c->setNayta_ppi(Settings::boolean(Settings::Key::Nayta_ppi));
    c->setNayta_pt(Settings::boolean(Settings::Key::Nayta_pt));
    c->setNayta_px(Settings::boolean(Settings::Key::Nayta_px));

    // Missing sizes give the design size.
    std::int64_t width = Settings::wholeNumber(Settings::Key::Kvi_lev);
    std::int64_t height = Settings::wholeNumber(Settings::Key::Kvi_kor);
    if (width < kOpeningMinimumSide) width = kOpeningMinimumSide;
    if (height < kOpeningMinimumSide) height = kOpeningMinimumSide;
    setContentSize(toSide(width), toSide(height));

    // Only a window that opens alone is placed; others keep the window system's place.
    if (platform::WindowList::instance().count() < 2) {
        const SharedState* app = SharedState::current();
        const std::int64_t storedTop = app ? app->IkkunaTop : 0;
        const std::int64_t storedLeft = app ? app->IkkunaLeft : 0;
        const QSize available = platform::Screens::availableSize();
        const std::int64_t w = contentWidth();
        const std::int64_t h = contentHeight();
        const bool rejected = storedTop < 100 || (available.height() - h + 50) < storedTop || storedLeft < -10 ||
                              available.width() < storedLeft;
        std::int64_t top = storedTop;
        std::int64_t left = storedLeft;
        if (rejected) {
            top = platform::Numbers::truncate(available.height() / 2.0 - h / 2.0);
            left = platform::Numbers::truncate(available.width() / 2.0 - w / 2.0);
        }
        if (top < 100) top = 100;
        setContentTop(static_cast<int>(std::clamp<std::int64_t>(top, -kMaximumSide, kMaximumSide)));
        setContentLeft(static_cast<int>(std::clamp<std::int64_t>(left, -kMaximumSide, kMaximumSide)));
    }

    winMenu_ = new WindowMenuItem(this);
    winMenu_->setText(windowTitle());
    MainMenuBar::instance()->Item(MenuName::WindowMenu)->addMenu(winMenu_);

    // The window is visible at creation. It appears before it counts as open, so the size and
    // move reports of its first appearance neither write preferences nor request a fit.
    show();
    AvattuKokonaan_ = true;
}

QString KuvaIkkuna::droppableFile(const QMimeData* data)
{
    if (!data || !data->hasUrls()) return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return QString();
    const QString path = urls.first().toLocalFile();
    if (!FileTypes1::Kuvatiedosto().matches(QFileInfo(path).fileName())) return QString();
    return path;
}

void KuvaIkkuna::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppableFile(event->mimeData()).isEmpty()) event->ignore();
    else event->acceptProposedAction();
}

void KuvaIkkuna::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppableFile(event->mimeData()).isEmpty()) event->ignore();
    else event->acceptProposedAction();
}

void KuvaIkkuna::dropEvent(QDropEvent* event)
{
    const QString file = droppableFile(event->mimeData());
    if (file.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Event_DropObject(file);
}

void KuvaIkkuna::Event_DropObject(const QString& file)
{
    if (!file.isEmpty()) AvaaKuva(file);
}

void KuvaIkkuna::mousePressEvent(QMouseEvent* event)
{
    // Only the bare surface counts: the labels pass their presses on, the canvas keeps its own.
    QWidget* content = centralWidget();
    const QPoint inContent = content->mapFrom(this, event->pos());
    if (!content->rect().contains(inContent) || content->childAt(inContent) != nullptr) {
        event->ignore();
        return;
    }
    stripPressed_ = Event_MouseDown(inContent.x(), inContent.y());
    event->setAccepted(stripPressed_);
}

void KuvaIkkuna::mouseReleaseEvent(QMouseEvent* event)
{
    if (!stripPressed_) {
        event->ignore();
        return;
    }
    stripPressed_ = false;
    const QPoint inContent = centralWidget()->mapFrom(this, event->pos());
    Event_MouseUp(inContent.x(), inContent.y());
    event->accept();
}

bool KuvaIkkuna::Event_MouseDown(int, int)
{
    KuvaMittaKangas1_->setTeravoitetaanKuva(false);
    return true;
}

// A click on the bare strip takes the canvas's empty strips off the window, so that the window
// closes around the fitted picture.
void KuvaIkkuna::Event_MouseUp(int, int)
{
    setWindowWidth(contentWidth() - static_cast<int>(KuvaMittaKangas1_->tyhjaLeveys()));
    setWindowHeight(contentHeight() - static_cast<int>(KuvaMittaKangas1_->tyhjaKorkeus()));
}

bool KuvaIkkuna::TiedostoPolku_MouseDown(int, int)
{
    return false;
}

void KuvaIkkuna::TiedostoPolku_MouseUp(int, int) {}

void KuvaIkkuna::Event_Moved()
{
    if (!AvattuKokonaan_) return;
    const int top = contentTop();
    const int left = contentLeft();
    if (SharedState* app = SharedState::current()) {
        app->IkkunaTop = top;
        app->IkkunaLeft = left;
    }
    Settings::setWholeNumber(Settings::Key::IkkunaTop, top);
    Settings::setWholeNumber(Settings::Key::IkkunaLeft, left);
}

void KuvaIkkuna::keyPressEvent(QKeyEvent* event)
{
    Event_KeyDown(event->text());
    event->accept();
}

bool KuvaIkkuna::Event_KeyDown(const QString& key)
{
    if (key == QLatin1String("+")) {
        const QSize available = platform::Screens::availableSize();
        if (contentWidth() + 20 < available.width() && contentHeight() + 20 < available.height()) {
            setWindowWidth(contentWidth() + 20);
            setWindowHeight(contentHeight() + 20);
        }
    } else if (key == QLatin1String("-")) {
        const QWidget* content = centralWidget();
        if (contentWidth() - 20 >= content->minimumWidth() && contentHeight() - 20 >= content->minimumHeight()) {
            setWindowWidth(contentWidth() - 20);
            setWindowHeight(contentHeight() - 20);
        }
    }
    return true;
}

void KuvaIkkuna::setWindowWidth(int width)
{
    if (isFullScreenMode()) return;
    setContentWidth(std::clamp(width, kMinimumSide, kMaximumSide));
}

void KuvaIkkuna::setWindowHeight(int height)
{
    if (isFullScreenMode()) return;
    setContentHeight(std::clamp(height, kMinimumSide, kMaximumSide));
}

void KuvaIkkuna::Event_Close()
{
    Timer1_->stop();
    Timer2_->stop();
    fitting_->timer()->stop();
    // The window's own magnifier and information window close with it, each the first of its kind
    // in the window list that belongs to this window.
    if (SuurennusIkkuna* magnifier = CompanionWindows::magnifierOf(this)) magnifier->close();
    if (InfoIkkuna* info = CompanionWindows::informationOf(this)) info->close();
    if (winMenu_) {
        if (platform::MenuItem* menu = winMenu_->parentItem()) menu->removeMenu(winMenu_);
    }
}

// ---- Opening a file ----------------------------------------------------------------------------

void KuvaIkkuna::AvaaKuva(const QString& file)
{
    if (file.isEmpty()) return;
    KuvaMittaKangas* c = KuvaMittaKangas1_;
    try {
        const QFileInfo info(file);
        TiedostoPolku_->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
        setWindowTitle(info.fileName());
        KohdeTiedosto_ = file;
        stopAwaitingPicture();
        wholeWait_->drop();
        c->NollaaRajauspisteet();
        // The canvas forgets the last picture and imports the file into the document, once; it
        // draws the new picture sharpened, and the magnifier follows the document.
        c->TuoKuva(file);
        Prosenttimaara_->setText(QString());
        Timer2_->start();
        fitting_->request();
        // This window's magnifier draws the new picture from the document, and its information
        // window closed when the document's picture left its file. Companions of other windows
        // stay as they are.
        if (!c->hasPicture()) {
            setWindowTitle(Kielimoduli::kTitleKuva());
            TiedostoPolku_->setText(QString());
        }
        if (winMenu_) winMenu_->setText(windowTitle());
    } catch (const platform::GMErrorException& e) {
        platform::SystemLog::write(platform::SystemLog::kWarning, QStringLiteral("(Warning) ") + e.message());
        platform::DefaultApplication::open(file);
    }
}

void KuvaIkkuna::openDocument(const QString& file)
{
    if (file.isEmpty()) return;
    stopAwaitingPicture();
    KohdeTiedosto_ = file;
    wholeWait_->drop();
    KuvaMittaKangas1_->NollaaRajauspisteet();
    KuvaMittaKangas1_->TuoKuva(file);
    Prosenttimaara_->setText(QString());
}

void KuvaIkkuna::openDocumentDecodedAhead(const QString& file)
{
    if (file.isEmpty()) return;
    stopAwaitingPicture();
    KohdeTiedosto_ = file;
    auto* watcher = new QFutureWatcher<void>(this);
    decodedAhead_ = watcher;
    setCursor(Qt::WaitCursor);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, file] {
        if (decodedAhead_ != watcher) return;
        openDocument(file);
    });
    watcher->setFuture(platform::DecodeAhead::ended());
}

void KuvaIkkuna::stopAwaitingPicture()
{
    if (!decodedAhead_) return;
    decodedAhead_->deleteLater();
    decodedAhead_ = nullptr;
    unsetCursor();
}

// Image windows are the only document windows. A minimised window is out of sight, so the
// companion timer passes over it.
KuvaIkkuna* KuvaIkkuna::frontImageWindow(FrontRule rule)
{
    const platform::WindowList& list = platform::WindowList::instance();
    if (rule == FrontRule::FirstInList) return qobject_cast<KuvaIkkuna*>(list.frontDocumentWindow());
    for (int i = 0; i < list.count(); ++i) {
        auto* window = qobject_cast<KuvaIkkuna*>(list.at(i));
        if (window && !window->isMinimized()) return window;
    }
    return nullptr;
}

QPoint KuvaIkkuna::hoverPoint() const
{
    return QPoint(static_cast<int>(KuvaMittaKangas1_->KelluvaX()), static_cast<int>(KuvaMittaKangas1_->KelluvaY()));
}

QSize KuvaIkkuna::drawnPictureSize() const
{
    const KuvaMittaKangas* c = KuvaMittaKangas1_;
    return QSize(static_cast<int>(c->width() - c->tyhjaLeveys()), static_cast<int>(c->height() - c->tyhjaKorkeus()));
}

QTimer* KuvaIkkuna::Timer3() const
{
    return fitting_->timer();
}

bool KuvaIkkuna::KokoaMuutetaan() const
{
    return fitting_->owed();
}

void KuvaIkkuna::setKokoaMuutetaan(bool on)
{
    fitting_->setOwed(on);
}

float KuvaIkkuna::ScalingFactor() const
{
    return static_cast<float>(backingScaleFactor());
}

// ---- Resizing, fitting, full-screen watch and zoom label ---------------------------------------

QString KuvaIkkuna::ZoomLabelText(double percentage)
{
    return platform::NumberFormat::format(percentage, QStringLiteral("#.0")) + QStringLiteral(" %");
}

void KuvaIkkuna::resizing()
{
    if (!AvattuKokonaan_) return;
    resizeReported_ = true;
    Event_Resizing();
}

// A fitting pass's own size change is reported like any other (crop re-map, stored size) but ends
// the fitting there (WindowFitting::takeOwnChange).
void KuvaIkkuna::resized()
{
    // Size changes from before the window had opened are not reported.
    if (!resizeReported_) return;
    resizeReported_ = false;
    const bool ownChange = fitting_->takeOwnChange(QSize(contentWidth(), contentHeight()));
    Event_Resized();
    if (ownChange) fitting_->stop();
}

void KuvaIkkuna::Event_Resizing()
{
    if (!AvattuKokonaan_) return;
    KuvaMittaKangas* c = KuvaMittaKangas1_;
    Prosenttimaara_->setText(ZoomLabelText(c->Prosentti()));
    c->resizeStarted();
}

void KuvaIkkuna::Event_Resized()
{
    if (!AvattuKokonaan_) return;
    if (KuvaMittaKangas1_->hasPicture()) remapCropAndRepaint();
    Settings::setWholeNumber(Settings::Key::Kvi_lev, contentWidth());
    Settings::setWholeNumber(Settings::Key::Kvi_kor, contentHeight());
    fitting_->request();
}

// Entering or leaving full screen drops the fits asked for at the old size.
void KuvaIkkuna::fullScreenChanged(bool)
{
    fitting_->fullScreenChanged();
}

// The canvas-point corners follow the picture-pixel corners at the canvas's current fit.
void KuvaIkkuna::remapCropAndRepaint()
{
    KuvaMittaKangas1_->resizeFinished();
}

void KuvaIkkuna::Timer1_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1_;
    if (isFullScreenMode() && !FullScreenAsetusTehty_ && platform::Screens::availableSize().width() < contentWidth()) {
        if (c->hasPicture()) {
            remapCropAndRepaint();
            FullScreenAsetusTehty_ = true;
            Prosenttimaara_->setText(ZoomLabelText(c->Prosentti()));
        }
    }
    if (!isFullScreenMode() && FullScreenAsetusTehty_ && contentWidth() <= platform::Screens::availableSize().width()) {
        if (c->hasPicture()) {
            remapCropAndRepaint();
            FullScreenAsetusTehty_ = false;
            Prosenttimaara_->setText(ZoomLabelText(c->Prosentti()));
        }
    }
}

void KuvaIkkuna::Timer2_Action()
{
    if (KuvaMittaKangas1_->Prosentti() > 0) {
        Prosenttimaara_->setText(ZoomLabelText(KuvaMittaKangas1_->Prosentti()));
        Timer2_->stop();
    }
}

void KuvaIkkuna::Timer3_Action()
{
    fitting_->pass();
}

// ---- Rotate and flip ---------------------------------------------------------------------------

bool KuvaIkkuna::replacePicture(ImageDocument::Turn turn, bool refit, const QString& key)
{
    if (!KuvaMittaKangas1_->hasPicture()) return true;
    // Every pixel is turned: the turn waits for the whole picture, without holding the window.
    wholeWait_->run(key, QStringLiteral("Rotate or flip"), [this, turn, refit] {
        KuvaMittaKangas* c = KuvaMittaKangas1_;
        if (!c->hasPicture()) return;
        // A picture shown reduced whose whole picture cannot be had is left as it is, crop and all.
        if (!WholePictureCheck::available(*document_, QStringLiteral("Rotate or flip"))) return;
        c->endCrop();
        // The canvas draws the turned picture sharpened, as it does whenever its crop ends.
        document_->turn(turn);
        if (refit) fitting_->request();
    });
    return true;
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPyoritaOikealle_Action()
{
    return replacePicture(ImageDocument::Turn::RotateRight, true, QStringLiteral("RotateRight"));
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPyoritaVasemmalle_Action()
{
    return replacePicture(ImageDocument::Turn::RotateLeft, true, QStringLiteral("RotateLeft"));
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPystypeilikuva_Action()
{
    return replacePicture(ImageDocument::Turn::FlipVertical, false, QStringLiteral("FlipVertical"));
}

bool KuvaIkkuna::_kMenuTyokalutkMenuVaakapeilikuva_Action()
{
    return replacePicture(ImageDocument::Turn::FlipHorizontal, false, QStringLiteral("FlipHorizontal"));
}

// ---- Menu enabling -----------------------------------------------------------------------------

// Writes the shared model's items, so the states show in every window's bar until the next pass.
void KuvaIkkuna::Event_EnableMenuItems()
{
    using N = MenuName;
    MainMenuBar* bar = MainMenuBar::instance();
    auto item = [bar](N name) { return bar->Item(name); };
    const KuvaMittaKangas* c = KuvaMittaKangas1_;

    item(N::kMenuNaytaIn)->setChecked(c->Nayta_in());
    item(N::kMenuNaytacm)->setChecked(c->Nayta_cm());
    item(N::kMenuNaytapx)->setChecked(c->Nayta_px());
    item(N::kMenuNaytappi)->setChecked(c->Nayta_ppi());
    item(N::kMenuNaytapt)->setChecked(c->Nayta_pt());
    item(N::MenuNaytaUsemask)->setChecked(c->KaytaMaskia());

    item(N::kMenuArkistokMenuTallennaNimella)->setEnabled(document_->hasSavableCrop() && !c->OnCMYK());
    item(N::MenuFileTallenna)->setEnabled(c->AlkuperaistaKuvaaOnMuutettu());

    for (const FixedResolution& fixed : kFixedResolutions) item(fixed.item)->setChecked(false);
    platform::MenuItem* extra = item(N::MenuResoluutioYlimaarainen);
    platform::MenuItem* extraSeparator = item(N::MenuPPISeparator);
    extra->setChecked(false);
    extra->setVisible(false);
    extraSeparator->setVisible(false);
    const double d = c->dpiarvo();
    bool fixedFound = false;
    if (d == std::floor(d)) { // false for a NaN
        for (const FixedResolution& fixed : kFixedResolutions) {
            if (d == fixed.ppi) {
                item(fixed.item)->setChecked(true);
                fixedFound = true;
                break;
            }
        }
    }
    if (!fixedFound) {
        extra->setText(platform::Numbers::realText(d) + QStringLiteral(" ppi"));
        extra->setChecked(true);
        extra->setVisible(true);
        extra->setEnabled(true);
        extraSeparator->setVisible(true);
    }

    item(N::kMenuNaytaKokonaytto)->setText(isFullScreenMode() ? Kielimoduli::kMenuKokoNayttoPois()
                                                               : Kielimoduli::kMenuKokoNaytto());

    const bool hasMagnifier = CompanionWindows::magnifierOf(this) != nullptr;
    QString magnifier;
    if (hasMagnifier) magnifier = Kielimoduli::kMenuKatkeSuurennuslasi();
    else if (platform::Keyboard::shiftDown())
        magnifier = Kielimoduli::kMenuNaytaSuurennuslasi() + QStringLiteral(" (") + Kielimoduli::kMenuPalautaOletukset() +
                    QStringLiteral(")");
    else magnifier = Kielimoduli::kMenuNaytaSuurennuslasi();
    item(N::MenuTyokalutSuurennuslasi)->setText(magnifier);

    // The entries after the Window menu's five fixed items stand for the image windows.
    platform::MenuItem* windowMenu = item(N::WindowMenu);
    const QString title = windowTitle();
    const int count = windowMenu->count();
    for (int i = 5; i < count; ++i) {
        platform::MenuItem* entry = windowMenu->item(i);
        if (!entry) continue;
        entry->setChecked(false);
        if (entry->text() == title) entry->setChecked(true);
    }
}

// ---- Display commands --------------------------------------------------------------------------

bool KuvaIkkuna::_MenuResoluutioNppi_Action(int ppi)
{
    // The canvas redraws on the document's change.
    document_->setResolution(ppi);
    Settings::setRealNumber(Settings::Key::dpiarvo, document_->resolution());
    return true;
}

bool KuvaIkkuna::_MenuResoluutioMuu_Action()
{
    auto* dialog = new ResonValintaIkkuna(this);
    dialog->setAvaajaIkkuna(this);
    dialog->ShowWithin(this);
    return true;
}

void KuvaIkkuna::toggleUnit(bool (KuvaMittaKangas::*get)() const, void (KuvaMittaKangas::*set)(bool), Settings::Key key)
{
    KuvaMittaKangas* c = KuvaMittaKangas1_;
    const bool on = !(c->*get)();
    // A picture is drawn again, sharpened, by the canvas.
    (c->*set)(on);
    Settings::setBoolean(key, on);
}

bool KuvaIkkuna::_kMenuNaytaIn_Action()
{
    toggleUnit(&KuvaMittaKangas::Nayta_in, &KuvaMittaKangas::setNayta_in, Settings::Key::Nayta_in);
    return true;
}

bool KuvaIkkuna::_kMenuNaytacm_Action()
{
    toggleUnit(&KuvaMittaKangas::Nayta_cm, &KuvaMittaKangas::setNayta_cm, Settings::Key::Nayta_cm);
    return true;
}

bool KuvaIkkuna::_kMenuNaytappi_Action()
{
    toggleUnit(&KuvaMittaKangas::Nayta_ppi, &KuvaMittaKangas::setNayta_ppi, Settings::Key::Nayta_ppi);
    return true;
}

bool KuvaIkkuna::_kMenuNaytapx_Action()
{
    toggleUnit(&KuvaMittaKangas::Nayta_px, &KuvaMittaKangas::setNayta_px, Settings::Key::Nayta_px);
    return true;
}

bool KuvaIkkuna::_kMenuNaytapt_Action()
{
    toggleUnit(&KuvaMittaKangas::Nayta_pt, &KuvaMittaKangas::setNayta_pt, Settings::Key::Nayta_pt);
    return true;
}

bool KuvaIkkuna::_MenuNaytaUsemask_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1_;
    c->setKaytaMaskia(!c->KaytaMaskia());
    Settings::setBoolean(Settings::Key::UseMask, c->KaytaMaskia());
    return true;
}

bool KuvaIkkuna::_kMenuNaytaKokonaytto_Action()
{
    setFullScreenMode(!isFullScreenMode());
    return true;
}

// ---- File and window commands ------------------------------------------------------------------

// The saves cut or write every pixel: they wait for the whole picture, without holding the window.
// Save Selection As asks for the file first when the whole picture is still on its way (its dialog
// needs no pixel), and writes the crop of that moment once the picture has come. The whole picture
// is asked for once the file is chosen: only then does the command wait for it, and the dialog
// does not share the processors with a decode hurried for it.
bool KuvaIkkuna::_kMenuArkistokMenuTallennaNimella_Action()
{
    const QString key = QStringLiteral("SaveSelectionAs");
    const QString logName = QStringLiteral("Save Selection As");
    if (!document_->hasSavableCrop() || wholeWait_->waitingFor(key)) return true;
    if (!document_->wholePictureReady()) {
        saver_->saveSelectionAsBeforeWholePicture(
            [this, key, logName](std::function<void()> rest) { wholeWait_->run(key, logName, std::move(rest)); });
    } else {
        wholeWait_->run(key, logName, [this] { saver_->saveSelectionAs(); });
    }
    return true;
}

bool KuvaIkkuna::_MenuFileTallenna_Action()
{
    if (!KuvaMittaKangas1_->hasPicture()) return true;
    wholeWait_->run(QStringLiteral("ExportPicture"), QStringLiteral("Save"), [this] {
        if (KuvaMittaKangas1_->hasPicture()) saver_->ExportKuva();
    });
    return true;
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPoistaValinta_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1_;
    if (!c->hasPicture()) return true;
    c->endCrop();
    return true;
}

bool KuvaIkkuna::_kMenuArkistokMenuSulje_Action()
{
    // The frontmost window of the application, whichever of the three kinds it is; one window at
    // most.
    QWidget* front = platform::WindowList::instance().at(0);
    if (auto* info = qobject_cast<InfoIkkuna*>(front)) info->close();
    else if (auto* magnifier = qobject_cast<SuurennusIkkuna*>(front)) magnifier->close();
    else if (auto* image = qobject_cast<KuvaIkkuna*>(front)) image->close();
    return true;
}

// Shift, read as the command runs, gives a new magnifier its design size, centred.
bool KuvaIkkuna::_MenuTyokalutSuurennuslasi_Action()
{
    CompanionWindows::toggleMagnifier(this, platform::Keyboard::shiftDown());
    return true;
}

bool KuvaIkkuna::_kMenuTyokalutInfo_Action()
{
    CompanionWindows::toggleInformation(this);
    return true;
}

// The window's file is at hand here; the command does nothing with it.
bool KuvaIkkuna::_ArkistoMenuPalajastaFinderissa_Action()
{
    const QString file = KohdeTiedosto_;
    Q_UNUSED(file)
    return true;
}

bool KuvaIkkuna::_WindowMenuPienenna_Action()
{
    showMinimized();
    return true;
}

bool KuvaIkkuna::_WindowMenuZoomaa_Action()
{
    setZoomed(!isZoomed());
    return true;
}
