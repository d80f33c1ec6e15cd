/*
 * Builds the map panel and drives it from two one-shot timers. The constructor starts the first
 * timer; its handler centres and shows the map, then starts the second, whose handler drops the
 * pin. The map-type control, the zoom control and the context menu all end in SetMapType or
 * zoomTo, and each returns at once when mapview_ is null, a case in which both controls are also
 * disabled. Latti_ and Longi_ are read only when a centring or zoom happens, and layoutControls
 * runs at construction and on every resize.
 */
#include "info/CCkartta.h"

#include "platform/base/Numbers.h"
#include "platform/location/MapView.h"
#include "platform/location/RegionFit.h"
#include "platform/shell/SegmentedControl.h"
#include "services/Kielimoduli.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

namespace {
// Design size of the panel and the places of its controls in it, in points.
constexpr int kDesignWidth = 600;
constexpr int kDesignHeight = 300;
// At the design size these give a 23-point strip under the map, a control top 21 points above the
// bottom (y 279), and a map-type control whose right edge sits 20 points from the panel's right
// edge (x 580).
constexpr int kMapHeightGap = kDesignHeight - 277;       // the strip below the map
constexpr int kControlsFromBottom = kDesignHeight - 279;  // top of both controls, from the bottom
constexpr int kTypeRightGap = kDesignWidth - (249 + 331);
constexpr int kZoomLeft = 27;
// The span of the first centring, in degrees of latitude and of longitude.
constexpr double kCloseSpan = 0.004;

// Fixed texts that serve both as the zoom items' captions in the context menu and as the keys
// ContextualMenuAction matches them by.
const QString kZoomIn = QStringLiteral("ZoomaaLahelle");
const QString kZoomOut = QStringLiteral("ZoomaaKauemmas");
} // namespace

CCkartta::CCkartta(QWidget* parent) : CCkartta(parent, Delays()) {}

CCkartta::CCkartta(QWidget* parent, const Delays& delays) : QWidget(parent)
{
    resize(kDesignWidth, kDesignHeight);
    setFocusPolicy(Qt::NoFocus);
    // resize comes first so that layoutControls, which needs the controls made here, places them
    // for the design size.
    createControls(delays);
    layoutControls();
}

CCkartta::~CCkartta() = default;

void CCkartta::createControls(const Delays& delays)
{
    // The map: hidden until the centring shows it.
    mapview_ = platform::MapView::create(this);
    if (mapview_) mapview_->hide();

    Timer1_ = new QTimer(this);
    Timer1_->setSingleShot(true);
    Timer1_->setTimerType(Qt::PreciseTimer);
    Timer1_->setInterval(delays.centring);
    connect(Timer1_, &QTimer::timeout, this, &CCkartta::Timer1_Action);
    // Started here, so the centring delay counts from construction; Timer2_ is started only by
    // Timer1_Action.
    Timer1_->start();

    Timer2_ = new QTimer(this);
    Timer2_->setSingleShot(true);
    Timer2_->setTimerType(Qt::PreciseTimer);
    Timer2_->setInterval(delays.pin);
    connect(Timer2_, &QTimer::timeout, this, &CCkartta::Timer2_Action);

    SegmentedControl1_ = new platform::SegmentedControl(platform::SegmentedControl::SelectionMode::One, this);
    SegmentedControl1_->addSegment(Kielimoduli::kKarttaKartta(), 110);
    SegmentedControl1_->addSegment(Kielimoduli::kKarttaSatelliitti(), 110);
    SegmentedControl1_->addSegment(Kielimoduli::kKarttaHybridi(), 110);
    // Three 110-point segments whose indices 0, 1 and 2 are the map types SetMapType accepts.
    SegmentedControl1_->sizeToFit();
    connect(SegmentedControl1_, &platform::SegmentedControl::segmentClicked, this, &CCkartta::SegmentedControl1_Action);
    SegmentedControl1_Open();

    // Index 0 zooms in and 1 zooms out through SegmentedControl2_Action.
    SegmentedControl2_ = new platform::SegmentedControl(platform::SegmentedControl::SelectionMode::None, this);
    SegmentedControl2_->addSegment(QStringLiteral("+"), 52);
    SegmentedControl2_->addSegment(QStringLiteral("\u2013"), 52);
    SegmentedControl2_->sizeToFit();
    connect(SegmentedControl2_, &platform::SegmentedControl::segmentClicked, this, &CCkartta::SegmentedControl2_Action);

    if (mapview_) {
        setTabOrder(mapview_, SegmentedControl1_);
    } else {
        // Without a map the information window goes on without one: nothing here acts.
        SegmentedControl1_->setEnabled(false);
        SegmentedControl2_->setEnabled(false);
    }
    setTabOrder(SegmentedControl1_, SegmentedControl2_);
}

void CCkartta::layoutControls()
{
    const int w = width();
    const int h = height();
    // std::max keeps the map height at 0 when the panel is shorter than the 23-point strip.
    if (mapview_) mapview_->setGeometry(0, 0, w, std::max(0, h - kMapHeightGap));
    // Right-aligned by the control's own width: at a panel width of 600, x is 580 minus that
    // width.
    SegmentedControl1_->move(w - kTypeRightGap - SegmentedControl1_->width(), h - kControlsFromBottom);
    SegmentedControl2_->move(kZoomLeft, h - kControlsFromBottom);
}

void CCkartta::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

QGeoCoordinate CCkartta::imagePosition() const
{
    // Clamping keeps a text that reads as an out-of-range number from reaching the map as a
    // centre.
    return QGeoCoordinate(platform::RegionFit::clampLatitude(platform::Numbers::val(Latti_)),
                          platform::RegionFit::clampLongitude(platform::Numbers::val(Longi_)));
}

void CCkartta::Timer1_Action()
{
    if (!mapview_) return;
    platform::MapRegion region;
    region.center = imagePosition();
    region.latitudeDelta = kCloseSpan;
    region.longitudeDelta = kCloseSpan;
    // false: the first centring is not animated, unlike zoomTo.
    mapview_->setRegion(region, false);
    mapview_->update();
    mapview_->show();
    // The pin delay counts from the centring, and only a centring with a map starts it.
    Timer2_->start();
}

void CCkartta::Timer2_Action()
{
    AddPin();
    if (mapview_) mapview_->update();
}

void CCkartta::AddPin()
{
    if (!mapview_) return;
    // The centre as shown now: if the user moved the map since the centring, the pin marks the new centre.
    const QGeoCoordinate at = mapview_->centerCoordinate();
    // Nothing here removes a pin from Pins_ or from the map.
    Pins_.append(at);
    mapview_->addPin(at);
}

void CCkartta::SetMapType(int type)
{
    // Out-of-range numbers are rejected before the cast, so the cast only ever sees 0, 1 or 2.
    if (!mapview_ || type < 0 || type > 2) return;
    mapview_->setMapType(static_cast<platform::MapType>(type));
}

void CCkartta::zoomTo(double latitudeDelta, double longitudeDelta)
{
    if (!mapview_) return;
    platform::MapRegion region;
    // Every zoom re-centres on the image's position, not on a centre the user may have panned to.
    region.center = imagePosition();
    region.latitudeDelta = platform::RegionFit::clampLatitudeSpan(latitudeDelta);
    region.longitudeDelta = platform::RegionFit::clampLongitudeSpan(longitudeDelta);
    mapview_->setRegion(region, true);
    mapview_->update();
}

void CCkartta::ZoomaaLahelle()
{
    if (!mapview_) return;
    const platform::MapRegion shown = mapview_->region();
    // Half the shown span: 0.004 becomes 0.002, then zoomTo clamps it.
    zoomTo(shown.latitudeDelta - shown.latitudeDelta / 2, shown.longitudeDelta - shown.longitudeDelta / 2);
}

void CCkartta::ZoomaaKauemmas()
{
    if (!mapview_) return;
    const platform::MapRegion shown = mapview_->region();
    // Twice the shown span: 0.004 becomes 0.008, clamped in zoomTo.
    zoomTo(shown.latitudeDelta + shown.latitudeDelta, shown.longitudeDelta + shown.longitudeDelta);
}

void CCkartta::SegmentedControl1_Open()
{
    SegmentedControl1_->setSelected(0, true);
}

void CCkartta::SegmentedControl1_Action(int index)
{
    SetMapType(index);
}

void CCkartta::SegmentedControl2_Action(int index)
{
    if (index == 0) ZoomaaLahelle();
    else if (index == 1) ZoomaaKauemmas();
}

void CCkartta::ConstructContextualMenu(QMenu* menu)
{
    // Plain texts: ContextualMenuAction recognises the chosen action only by these same strings.
    menu->addAction(Kielimoduli::kKarttaKartta());
    menu->addAction(Kielimoduli::kKarttaSatelliitti());
    menu->addAction(Kielimoduli::kKarttaHybridi());
    menu->addAction(kZoomIn);
    menu->addAction(kZoomOut);
}

void CCkartta::ContextualMenuAction(QAction* item)
{
    if (!item) return;
    // Recognised by its visible text; the first match acts.
    const QString text = item->text();
    if (text == Kielimoduli::kKarttaKartta()) SetMapType(0);
    else if (text == Kielimoduli::kKarttaSatelliitti()) SetMapType(1);
    else if (text == Kielimoduli::kKarttaHybridi()) SetMapType(2);
    else if (text == kZoomIn) ZoomaaLahelle();
    else if (text == kZoomOut) ZoomaaKauemmas();
}

void CCkartta::contextMenuEvent(QContextMenuEvent* event)
{
    // A new menu for each request, deleted when it closes. popup does not block, so the choice
    // arrives later through triggered. The menu is offered even without a map, and its commands
    // then do nothing.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ConstructContextualMenu(menu);
    connect(menu, &QMenu::triggered, this, &CCkartta::ContextualMenuAction);
    menu->popup(event->globalPos());
    event->accept();
}
