#include "window/KuvaIkkuna.h"

#include "canvas/KuvaMittaKangas.h"
#include "platform/base/Exceptions.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/Numbers.h"
#include "platform/base/SystemLog.h"
#include "platform/shell/DefaultApplication.h"
#include "platform/shell/Screens.h"
#include "platform/shell/SystemFonts.h"
#include "platform/shell/WindowList.h"
#include "services/AsetusModuuli.h"
#include "services/FileTypes1.h"
#include "services/Kielimoduli.h"
#include "services/MainMenuBar.h"
#include "services/SharedState.h"
#include "services/WindowMenuItem.h"
#include "window/ResonValintaIkkuna.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kDesignWidth = 760;
constexpr int kDesignHeight = 500;
constexpr int kMinimumSide = 64;
constexpr int kMaximumSide = 32000;
constexpr int kStripHeight = 20;       // the strip below the canvas that holds the two labels
constexpr int kOpeningMinimumSide = 200;

enum PictureOperation { RotateRight, RotateLeft, FlipVertical, FlipHorizontal };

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

// A quarter turn of the picture's pixel grid, exact for every pixel format. Clockwise, the
// source pixel (x, y) lands at (h - 1 - y, x); counter-clockwise at (y, w - 1 - x).
QImage quarterTurn(const QImage& source, bool clockwise)
{
    const int w = source.width();
    const int h = source.height();
    QImage out(h, w, source.format());
    if (out.isNull()) return out;
    out.setColorTable(source.colorTable());
    out.setDotsPerMeterX(source.dotsPerMeterY());
    out.setDotsPerMeterY(source.dotsPerMeterX());
    out.setColorSpace(source.colorSpace());
    const int depth = source.depth();
    if (depth % 8 == 0) {
        const int bytes = depth / 8;
        uchar* bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        for (int y = 0; y < h; ++y) {
            const uchar* line = source.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int dx = clockwise ? h - 1 - y : y;
                const int dy = clockwise ? x : w - 1 - x;
                std::memcpy(bits + dy * stride + dx * bytes, line + x * bytes, static_cast<size_t>(bytes));
            }
        }
    } else {
        // Formats below a byte a pixel are indexed (bilevel pictures).
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int dx = clockwise ? h - 1 - y : y;
                const int dy = clockwise ? x : w - 1 - x;
                out.setPixel(dx, dy, static_cast<uint>(source.pixelIndex(x, y)));
            }
        }
    }
    return out;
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

    createControls();
    AddMenuHandlers();
    KuvaMittaKangas1->Event_Open();
    Event_Open();
}

KuvaIkkuna::~KuvaIkkuna()
{
    if (winMenu) {
        if (platform::MenuItem* menu = winMenu->parentItem()) menu->removeMenu(winMenu);
        delete winMenu;
        winMenu = nullptr;
    }
}

void KuvaIkkuna::createControls()
{
    QWidget* content = centralWidget();

    KuvaMittaKangas1 = new KuvaMittaKangas(content);
    KuvaMittaKangas1->setObjectName(QStringLiteral("KuvaMittaKangas1"));
    KuvaMittaKangas1->setGeometry(0, 0, kDesignWidth, kDesignHeight - kStripHeight);
    KuvaMittaKangas1->setFocusPolicy(Qt::NoFocus);

    Prosenttimaara = makeStripLabel(content, "Prosenttimaara", QRect(20, 482, 100, 16));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &KuvaIkkuna::Timer1_Action);
    Timer1->start();

    TiedostoPolku = makeStripLabel(content, "TiedostoPolku", QRect(146, 482, 594, 16));
    TiedostoPolku->installEventFilter(this);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &KuvaIkkuna::Timer2_Action);

    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(100);
    connect(Timer3, &QTimer::timeout, this, &KuvaIkkuna::Timer3_Action);
    Timer3->start();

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
    KuvaMittaKangas1->setGeometry(0, 0, w, h - kStripHeight);
    Prosenttimaara->setGeometry(20, h - 18, 100, 16);
    TiedostoPolku->setGeometry(146, h - 18, w - 146 - 20, 16);
}

bool KuvaIkkuna::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        layoutControls();
    } else if (watched == TiedostoPolku && event->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent*>(event)->pos();
        TiedostoPolku_MouseDown(p.x(), p.y());
    }
    return platform::Window::eventFilter(watched, event);
}

void KuvaIkkuna::AddMenuHandlers()
{
    auto add = [this](const char* name, bool (KuvaIkkuna::*handler)()) {
        registerMenuHandler(QLatin1String(name), [this, handler] { return (this->*handler)(); });
    };
    auto ppi = [this](const char* name, int value) {
        registerMenuHandler(QLatin1String(name), [this, value] { return _MenuResoluutioNppi_Action(value); });
    };
    add("kMenuTyokalutkMenuPyoritaOikealle", &KuvaIkkuna::_kMenuTyokalutkMenuPyoritaOikealle_Action);
    add("kMenuTyokalutkMenuPyoritaVasemmalle", &KuvaIkkuna::_kMenuTyokalutkMenuPyoritaVasemmalle_Action);
    add("kMenuTyokalutkMenuPystypeilikuva", &KuvaIkkuna::_kMenuTyokalutkMenuPystypeilikuva_Action);
    add("kMenuTyokalutkMenuVaakapeilikuva", &KuvaIkkuna::_kMenuTyokalutkMenuVaakapeilikuva_Action);
    add("kMenuArkistokMenuTallennaNimella", &KuvaIkkuna::_kMenuArkistokMenuTallennaNimella_Action);
    add("kMenuNaytaIn", &KuvaIkkuna::_kMenuNaytaIn_Action);
    add("kMenuNaytacm", &KuvaIkkuna::_kMenuNaytacm_Action);
    add("kMenuNaytappi", &KuvaIkkuna::_kMenuNaytappi_Action);
    add("kMenuNaytapx", &KuvaIkkuna::_kMenuNaytapx_Action);
    add("kMenuNaytapt", &KuvaIkkuna::_kMenuNaytapt_Action);
    ppi("MenuResoluutio150ppi", 150);
    ppi("MenuResoluutio170ppi", 170);
    ppi("MenuResoluutio1000ppi", 1000);
    ppi("MenuResoluutio1200ppi", 1200);
    ppi("MenuResoluutio200ppi", 200);
    ppi("MenuResoluutio240ppi", 240);
    ppi("MenuResoluutio270ppi", 270);
    ppi("MenuResoluutio300ppi", 300);
    ppi("MenuResoluutio360ppi", 360);
    ppi("MenuResoluutio600ppi", 600);
    ppi("MenuResoluutio800ppi", 800);
    add("MenuResoluutioMuu", &KuvaIkkuna::_MenuResoluutioMuu_Action);
    add("kMenuNaytaKokonaytto", &KuvaIkkuna::_kMenuNaytaKokonaytto_Action);
    add("kMenuTyokalutkMenuPoistaValinta", &KuvaIkkuna::_kMenuTyokalutkMenuPoistaValinta_Action);
    ppi("MenuResoluutio132ppi", 132);
    ppi("MenuResoluutio264ppi", 264);
    ppi("MenuResoluutio326ppi", 326);
    add("kMenuArkistokMenuSulje", &KuvaIkkuna::_kMenuArkistokMenuSulje_Action);
    add("MenuTyokalutSuurennuslasi", &KuvaIkkuna::_MenuTyokalutSuurennuslasi_Action);
    add("kMenuTyokalutInfo", &KuvaIkkuna::_kMenuTyokalutInfo_Action);
    add("ArkistoMenuPalajastaFinderissa", &KuvaIkkuna::_ArkistoMenuPalajastaFinderissa_Action);
    add("MenuNaytaUsemask", &KuvaIkkuna::_MenuNaytaUsemask_Action);
    add("WindowMenuPienenna", &KuvaIkkuna::_WindowMenuPienenna_Action);
    add("WindowMenuZoomaa", &KuvaIkkuna::_WindowMenuZoomaa_Action);
}

// ---- Opening, placement, drops, mouse, keys, moving and closing -------------------------------

void KuvaIkkuna::Event_Open()
{
    setAcceptDrops(true);

    KuvaMittaKangas* c = KuvaMittaKangas1;
    const QString ppi = AsetusModuuli::LueAsetus(QStringLiteral("dpiarvo"));
    // A stored value that is not a finite number is ignored: the canvas keeps its own 300.
    if (!ppi.isEmpty() && !platform::Numbers::namesNonFiniteNumber(ppi)) c->dpiarvo = platform::Numbers::val(ppi);
    auto flag = [](const char* key) { return AsetusModuuli::LueAsetus(QLatin1String(key)) == QLatin1String("True"); };
    c->Nayta_cm = flag("Nayta_cm");
    c->Nayta_in = flag("Nayta_in");
    c->KaytaMaskia = flag("UseMask");
    c->Nayta_ppi = flag("Nayta_ppi");
    c->Nayta_pt = flag("Nayta_pt");
    c->Nayta_px = flag("Nayta_px");

    const QString storedWidth = AsetusModuuli::LueAsetus(QStringLiteral("Kvi_lev"));
    std::int64_t width = storedWidth.isEmpty() ? kDesignWidth : platform::Numbers::truncate(platform::Numbers::val(storedWidth));
    const QString storedHeight = AsetusModuuli::LueAsetus(QStringLiteral("Kvi_kor"));
    std::int64_t height = storedHeight.isEmpty() ? kDesignHeight : platform::Numbers::truncate(platform::Numbers::val(storedHeight));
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

    winMenu = new WindowMenuItem(this);
    winMenu->setText(windowTitle());
    MainMenuBar::instance()->child(QStringLiteral("WindowMenu"))->addMenu(winMenu);

    // The window is visible at creation. It appears before it counts as open, so the size and
    // move reports of its first appearance neither write preferences nor request a fit.
    show();
    AvattuKokonaan = true;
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
    KuvaMittaKangas1->teravoitetaanKuva = false;
    return true;
}

// A click on the bare strip takes the canvas's empty strips off the window, so that the window
// closes around the fitted picture.
void KuvaIkkuna::Event_MouseUp(int, int)
{
    setWindowWidth(contentWidth() - static_cast<int>(KuvaMittaKangas1->tyhjaLeveys));
    setWindowHeight(contentHeight() - static_cast<int>(KuvaMittaKangas1->tyhjaKorkeus));
}

bool KuvaIkkuna::TiedostoPolku_MouseDown(int, int)
{
    return false;
}

void KuvaIkkuna::TiedostoPolku_MouseUp(int, int) {}

void KuvaIkkuna::Event_Moved()
{
    if (!AvattuKokonaan) return;
    const int top = contentTop();
    const int left = contentLeft();
    if (SharedState* app = SharedState::current()) {
        app->IkkunaTop = top;
        app->IkkunaLeft = left;
    }
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("IkkunaTop"), QString::number(top));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("IkkunaLeft"), QString::number(left));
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
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    // The window's magnifier and information window close with it once those windows exist.
    if (winMenu) {
        if (platform::MenuItem* menu = winMenu->parentItem()) menu->removeMenu(winMenu);
    }
}

// ---- Opening a file ----------------------------------------------------------------------------

void KuvaIkkuna::AvaaKuva(const QString& file)
{
    if (file.isEmpty()) return;
    KuvaMittaKangas* c = KuvaMittaKangas1;
    try {
        const QFileInfo info(file);
        TiedostoPolku->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
        setWindowTitle(info.fileName());
        c->Kuva = QImage();
        KohdeTiedosto = file;
        c->NollaaRajauspisteet();
        c->TuoKuva(file);
        Prosenttimaara->setText(QString());
        c->teravoitetaanKuva = true;
        Timer2->start();
        requestFit();
        // The window's magnifier takes the new picture and its information window closes, once
        // those windows exist.
        if (c->Kuva.isNull()) {
            setWindowTitle(Kielimoduli::kTitleKuva());
            TiedostoPolku->setText(QString());
        }
        if (winMenu) winMenu->setText(windowTitle());
    } catch (const platform::GMErrorException& e) {
        platform::SystemLog::write(platform::SystemLog::kWarning, QStringLiteral("(Warning) ") + e.message());
        platform::DefaultApplication::open(file);
    }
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
    if (!AvattuKokonaan) return;
    resizeReported_ = true;
    Event_Resizing();
}

// A fitting pass's own size change is reported like any other (crop re-map, stored size) but ends
// the fitting there, as a report made inside the pass would: each drawing truncates the fitted
// size, so every further pass would take another point off the window. Only a pass that widened a
// tall window asks for the one further pass that removes the strip it left on the right.
void KuvaIkkuna::resized()
{
    // Size changes from before the window had opened are not reported.
    if (!resizeReported_) return;
    resizeReported_ = false;
    // A fit requested after the pass (a rotation, a new picture) is still owed, whatever the size.
    const bool ownFit = fittedSize_.isValid() && fittedSize_ == QSize(contentWidth(), contentHeight())
                        && fittedRequest_ == fitRequests_;
    const bool followUp = fitNeedsFollowUp_;
    fittedSize_ = QSize();
    fitNeedsFollowUp_ = false;
    Event_Resized();
    if (ownFit && !followUp) {
        KokoaMuutetaan = false;
        Timer3->stop();
    }
}

void KuvaIkkuna::Event_Resizing()
{
    if (!AvattuKokonaan) return;
    KuvaMittaKangas* c = KuvaMittaKangas1;
    Prosenttimaara->setText(ZoomLabelText(c->Prosentti));
    c->teravoitetaanKuva = false;
    c->KuvanSuurennusMenossa = true;
}

void KuvaIkkuna::Event_Resized()
{
    if (!AvattuKokonaan) return;
    if (!KuvaMittaKangas1->Kuva.isNull()) remapCropAndRepaint();
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Kvi_lev"), QString::number(contentWidth()));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("Kvi_kor"), QString::number(contentHeight()));
    requestFit();
}

void KuvaIkkuna::requestFit()
{
    ++fitRequests_;
    Timer3->start();
    KokoaMuutetaan = true;
}

PictureFit KuvaIkkuna::currentFit() const
{
    const KuvaMittaKangas* c = KuvaMittaKangas1;
    return PictureFit::compute(c->Kuva.width(), c->Kuva.height(), c->width(), c->height());
}

// Entering or leaving full screen drops the fits asked for at the old size: a pass made once the
// state has flipped but before the size has followed would size a normal window from the
// full-screen canvas. The size change that follows asks for its own fit when it has finished.
void KuvaIkkuna::fullScreenChanged(bool)
{
    ++fitRequests_;
    fittedSize_ = QSize();
    fitNeedsFollowUp_ = false;
    KokoaMuutetaan = false;
}

// The drawn picture spans the canvas less its empty strips, starting at the canvas's top-left
// corner; the picture-pixel corners scale by that span over the picture's size. The strips are
// those of the canvas's current size, which its next drawing will give, so that a re-map made
// before that drawing (right after leaving full screen) does not use the old size's strips.
void KuvaIkkuna::remapCropAndRepaint()
{
    KuvaMittaKangas* c = KuvaMittaKangas1;
    const int pw = c->Kuva.width();
    const int ph = c->Kuva.height();
    if (pw > 0 && ph > 0) {
        const PictureFit fit = currentFit();
        const double spanX = static_cast<double>(c->width() - fit.tyhjaLeveys) / pw;
        const double spanY = static_cast<double>(c->height() - fit.tyhjaKorkeus) / ph;
        c->Xalas = platform::Numbers::truncate(spanX * static_cast<double>(c->KuvanXalas));
        c->Xylos = platform::Numbers::truncate(spanX * static_cast<double>(c->KuvanXylos));
        c->Yalas = platform::Numbers::truncate(spanY * static_cast<double>(c->KuvanYalas));
        c->Yylos = platform::Numbers::truncate(spanY * static_cast<double>(c->KuvanYylos));
    }
    c->KuvanSuurennusMenossa = false;
    c->teravoitetaanKuva = true;
    c->Invalidate();
}

void KuvaIkkuna::Timer1_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1;
    if (isFullScreenMode() && !FullScreenAsetusTehty && platform::Screens::availableSize().width() < contentWidth()) {
        if (!c->Kuva.isNull()) {
            remapCropAndRepaint();
            FullScreenAsetusTehty = true;
            Prosenttimaara->setText(ZoomLabelText(c->Prosentti));
        }
    }
    if (!isFullScreenMode() && FullScreenAsetusTehty && contentWidth() <= platform::Screens::availableSize().width()) {
        if (!c->Kuva.isNull()) {
            remapCropAndRepaint();
            FullScreenAsetusTehty = false;
            Prosenttimaara->setText(ZoomLabelText(c->Prosentti));
        }
    }
}

void KuvaIkkuna::Timer2_Action()
{
    if (KuvaMittaKangas1->Prosentti > 0) {
        Prosenttimaara->setText(ZoomLabelText(KuvaMittaKangas1->Prosentti));
        Timer2->stop();
    }
}

void KuvaIkkuna::Timer3_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1;
    if (c->Kuva.isNull()) {
        KokoaMuutetaan = false;
        Timer3->stop();
        return;
    }
    if (!KokoaMuutetaan) return;
    const int ww = contentWidth();
    const int hw = contentHeight();
    const int iw = c->Kuva.width();
    const int ih = c->Kuva.height();
    // The strips of the picture in the canvas as it is now, before this pass changes anything;
    // the canvas's last drawing may be older than the picture (a new file, a rotation) or the size.
    const PictureFit fit = currentFit();
    const bool widened = ww <= hw && ih < iw;
    // A square window or picture counts as a tall one.
    if (widened) {
        // A wide picture in a tall window: widen the window to the picture's aspect at the
        // canvas's height first.
        const int hc = c->height();
        if (hc > 0) {
            const double perPoint = static_cast<double>(iw) / hc;
            setWindowWidth(toSide(platform::Numbers::truncate(hw * perPoint)));
        }
    }
    setWindowHeight(contentHeight() - static_cast<int>(fit.tyhjaKorkeus));
    setWindowWidth(contentWidth() - static_cast<int>(fit.tyhjaLeveys));
    const QSize fitted(contentWidth(), contentHeight());
    if (fitted != QSize(ww, hw)) {
        fittedSize_ = fitted;
        fitNeedsFollowUp_ = widened;
        fittedRequest_ = fitRequests_;
    }
    KokoaMuutetaan = false;
    Timer3->stop();
}

// ---- Rotate and flip ---------------------------------------------------------------------------

bool KuvaIkkuna::replacePicture(int operation, bool refit)
{
    KuvaMittaKangas* c = KuvaMittaKangas1;
    if (c->Kuva.isNull()) return true;
    c->EditoiRajausta = false;
    c->NollaaRajauspisteet();
    switch (operation) {
    case RotateRight: c->Kuva = quarterTurn(c->Kuva, true); break;
    case RotateLeft: c->Kuva = quarterTurn(c->Kuva, false); break;
    case FlipVertical: c->Kuva = c->Kuva.mirrored(false, true); break;
    case FlipHorizontal: c->Kuva = c->Kuva.mirrored(true, false); break;
    default: break;
    }
    c->teravoitetaanKuva = true;
    c->Invalidate();
    if (refit) requestFit();
    return true;
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPyoritaOikealle_Action()
{
    return replacePicture(RotateRight, true);
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPyoritaVasemmalle_Action()
{
    return replacePicture(RotateLeft, true);
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPystypeilikuva_Action()
{
    return replacePicture(FlipVertical, false);
}

bool KuvaIkkuna::_kMenuTyokalutkMenuVaakapeilikuva_Action()
{
    return replacePicture(FlipHorizontal, false);
}

// ---- Menu enabling -----------------------------------------------------------------------------

void KuvaIkkuna::Event_EnableMenuItems()
{
    MainMenuBar* bar = MainMenuBar::instance();
    auto item = [bar](const char* name) { return bar->Item(QLatin1String(name)); };
    const KuvaMittaKangas* c = KuvaMittaKangas1;

    item("kMenuNaytaIn")->setChecked(c->Nayta_in);
    item("kMenuNaytacm")->setChecked(c->Nayta_cm);
    item("kMenuNaytapx")->setChecked(c->Nayta_px);
    item("kMenuNaytappi")->setChecked(c->Nayta_ppi);
    item("kMenuNaytapt")->setChecked(c->Nayta_pt);
    item("MenuNaytaUsemask")->setChecked(c->KaytaMaskia);

    const bool cropValid = c->Xalas < c->Xylos && c->Yalas < c->Yylos && c->Xalas > 0 && c->Yalas > 0;
    item("kMenuArkistokMenuTallennaNimella")->setEnabled(cropValid && !c->OnCMYK);
    item("MenuFileTallenna")->setEnabled(c->AlkuperaistaKuvaaOnMuutettu);

    static const int fixed[] = {132, 150, 170, 200, 240, 264, 270, 300, 326, 360, 600, 800, 1000, 1200};
    for (const int ppi : fixed) bar->Item(QStringLiteral("MenuResoluutio%1ppi").arg(ppi))->setChecked(false);
    platform::MenuItem* extra = item("MenuResoluutioYlimaarainen");
    platform::MenuItem* extraSeparator = item("MenuPPISeparator");
    extra->setChecked(false);
    extra->setVisible(false);
    extraSeparator->setVisible(false);
    const double d = c->dpiarvo;
    bool fixedFound = false;
    if (d == std::floor(d)) { // false for a NaN
        for (const int ppi : fixed) {
            if (d == ppi) {
                bar->Item(QStringLiteral("MenuResoluutio%1ppi").arg(ppi))->setChecked(true);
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

    item("kMenuNaytaKokonaytto")->setText(isFullScreenMode() ? Kielimoduli::kMenuKokoNayttoPois()
                                                             : Kielimoduli::kMenuKokoNaytto());

    // Magnifier windows are not part of the application yet, so none belongs to this window.
    const bool hasMagnifier = false;
    QString magnifier;
    if (hasMagnifier) magnifier = Kielimoduli::kMenuKatkeSuurennuslasi();
    else if (platform::Keyboard::shiftDown())
        magnifier = Kielimoduli::kMenuNaytaSuurennuslasi() + QStringLiteral(" (") + Kielimoduli::kMenuPalautaOletukset() +
                    QStringLiteral(")");
    else magnifier = Kielimoduli::kMenuNaytaSuurennuslasi();
    item("MenuTyokalutSuurennuslasi")->setText(magnifier);

    // The entries after the Window menu's five fixed items stand for the image windows.
    platform::MenuItem* windowMenu = bar->child(QStringLiteral("WindowMenu"));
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
    KuvaMittaKangas* c = KuvaMittaKangas1;
    c->dpiarvo = ppi;
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("dpiarvo"), platform::Numbers::realText(c->dpiarvo));
    if (!c->Kuva.isNull()) c->Invalidate();
    return true;
}

bool KuvaIkkuna::_MenuResoluutioMuu_Action()
{
    auto* dialog = new ResonValintaIkkuna(this);
    dialog->AvaajaIkkuna = this;
    dialog->ShowWithin(this);
    return true;
}

void KuvaIkkuna::toggleUnit(bool& flag, const char* key)
{
    flag = !flag;
    AsetusModuuli::KirjoitaAsetus(QLatin1String(key), flag ? QStringLiteral("True") : QStringLiteral("False"));
    if (!KuvaMittaKangas1->Kuva.isNull()) {
        KuvaMittaKangas1->teravoitetaanKuva = true;
        KuvaMittaKangas1->Invalidate();
    }
}

bool KuvaIkkuna::_kMenuNaytaIn_Action()
{
    toggleUnit(KuvaMittaKangas1->Nayta_in, "Nayta_in");
    return true;
}

bool KuvaIkkuna::_kMenuNaytacm_Action()
{
    toggleUnit(KuvaMittaKangas1->Nayta_cm, "Nayta_cm");
    return true;
}

bool KuvaIkkuna::_kMenuNaytappi_Action()
{
    toggleUnit(KuvaMittaKangas1->Nayta_ppi, "Nayta_ppi");
    return true;
}

bool KuvaIkkuna::_kMenuNaytapx_Action()
{
    toggleUnit(KuvaMittaKangas1->Nayta_px, "Nayta_px");
    return true;
}

bool KuvaIkkuna::_kMenuNaytapt_Action()
{
    toggleUnit(KuvaMittaKangas1->Nayta_pt, "Nayta_pt");
    return true;
}

bool KuvaIkkuna::_MenuNaytaUsemask_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1;
    c->KaytaMaskia = !c->KaytaMaskia;
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("UseMask"), c->KaytaMaskia ? QStringLiteral("True") : QStringLiteral("False"));
    c->Invalidate();
    return true;
}

bool KuvaIkkuna::_kMenuNaytaKokonaytto_Action()
{
    setFullScreenMode(!isFullScreenMode());
    return true;
}

// ---- File and window commands ------------------------------------------------------------------

bool KuvaIkkuna::_kMenuArkistokMenuTallennaNimella_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1;
    if (c->Kuva.isNull()) return true;
    if (!(c->Xalas < c->Xylos) || !(c->Yalas < c->Yylos) || !(c->Xalas > 0) || !(c->Yalas > 0)) return true;
    c->TeeRajattuKuva();
    if (c->OnTIFFkuva) {
        if (c->TiffKuvaRajattu) c->TallennaTiffKuva();
    } else if (!c->RajattuKuva.isNull()) {
        c->ExportRajattuKuva();
    }
    return true;
}

bool KuvaIkkuna::_kMenuTyokalutkMenuPoistaValinta_Action()
{
    KuvaMittaKangas* c = KuvaMittaKangas1;
    if (c->Kuva.isNull()) return true;
    c->EditoiRajausta = false;
    c->NollaaRajauspisteet();
    c->teravoitetaanKuva = true;
    c->Invalidate();
    return true;
}

bool KuvaIkkuna::_kMenuArkistokMenuSulje_Action()
{
    // Information and magnifier windows are closed here too once they exist.
    if (auto* image = qobject_cast<KuvaIkkuna*>(platform::WindowList::instance().at(0))) image->close();
    return true;
}

bool KuvaIkkuna::_MenuTyokalutSuurennuslasi_Action()
{
    return true;
}

bool KuvaIkkuna::_kMenuTyokalutInfo_Action()
{
    return true;
}

// The window's file is at hand here; the command does nothing with it.
bool KuvaIkkuna::_ArkistoMenuPalajastaFinderissa_Action()
{
    const QString file = KohdeTiedosto;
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
