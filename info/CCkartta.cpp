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
constexpr int kMapHeightGap = kDesignHeight - 277;       // the strip below the map
constexpr int kControlsFromBottom = kDesignHeight - 279;  // top of both controls, from the bottom
constexpr int kTypeRightGap = kDesignWidth - (249 + 331);
constexpr int kZoomLeft = 27;
// The span of the first centring, in degrees of latitude and of longitude.
constexpr double kCloseSpan = 0.004;

const QString kZoomIn = QStringLiteral("ZoomaaLahelle");
const QString kZoomOut = QStringLiteral("ZoomaaKauemmas");
} // namespace

CCkartta::CCkartta(QWidget* parent) : CCkartta(parent, Delays()) {}

CCkartta::CCkartta(QWidget* parent, const Delays& delays) : QWidget(parent)
{
    resize(kDesignWidth, kDesignHeight);
    setFocusPolicy(Qt::NoFocus);
    createControls(delays);
    layoutControls();
}

CCkartta::~CCkartta() = default;

void CCkartta::createControls(const Delays& delays)
{
    // The map: hidden until the centring shows it.
    mapview = platform::MapView::create(this);
    if (mapview) mapview->hide();

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(delays.centring);
    connect(Timer1, &QTimer::timeout, this, &CCkartta::Timer1_Action);
    Timer1->start();

    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer2->setInterval(delays.pin);
    connect(Timer2, &QTimer::timeout, this, &CCkartta::Timer2_Action);

    SegmentedControl1 = new platform::SegmentedControl(platform::SegmentedControl::SelectionMode::One, this);
    SegmentedControl1->addSegment(Kielimoduli::kKarttaKartta(), 110);
    SegmentedControl1->addSegment(Kielimoduli::kKarttaSatelliitti(), 110);
    SegmentedControl1->addSegment(Kielimoduli::kKarttaHybridi(), 110);
    SegmentedControl1->sizeToFit();
    connect(SegmentedControl1, &platform::SegmentedControl::segmentClicked, this, &CCkartta::SegmentedControl1_Action);
    SegmentedControl1_Open();

    SegmentedControl2 = new platform::SegmentedControl(platform::SegmentedControl::SelectionMode::None, this);
    SegmentedControl2->addSegment(QStringLiteral("+"), 52);
    SegmentedControl2->addSegment(QStringLiteral("\u2013"), 52);
    SegmentedControl2->sizeToFit();
    connect(SegmentedControl2, &platform::SegmentedControl::segmentClicked, this, &CCkartta::SegmentedControl2_Action);

    if (mapview) {
        setTabOrder(mapview, SegmentedControl1);
    } else {
        // Without a map the information window goes on without one: nothing here acts.
        SegmentedControl1->setEnabled(false);
        SegmentedControl2->setEnabled(false);
    }
    setTabOrder(SegmentedControl1, SegmentedControl2);
}

void CCkartta::layoutControls()
{
    const int w = width();
    const int h = height();
    if (mapview) mapview->setGeometry(0, 0, w, std::max(0, h - kMapHeightGap));
    SegmentedControl1->move(w - kTypeRightGap - SegmentedControl1->width(), h - kControlsFromBottom);
    SegmentedControl2->move(kZoomLeft, h - kControlsFromBottom);
}

void CCkartta::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

QGeoCoordinate CCkartta::imagePosition() const
{
    return QGeoCoordinate(platform::RegionFit::clampLatitude(platform::Numbers::val(Latti)),
                          platform::RegionFit::clampLongitude(platform::Numbers::val(Longi)));
}

void CCkartta::Timer1_Action()
{
    if (!mapview) return;
    platform::MapRegion region;
    region.center = imagePosition();
    region.latitudeDelta = kCloseSpan;
    region.longitudeDelta = kCloseSpan;
    mapview->setRegion(region, false);
    mapview->update();
    mapview->show();
    Timer2->start();
}

void CCkartta::Timer2_Action()
{
    AddPin();
    if (mapview) mapview->update();
}

void CCkartta::AddPin()
{
    if (!mapview) return;
    // The centre as shown now: if the user moved the map since the centring, the pin marks the new centre.
    const QGeoCoordinate at = mapview->centerCoordinate();
    Pins.append(at);
    mapview->addPin(at);
}

void CCkartta::SetMapType(int type)
{
    if (!mapview || type < 0 || type > 2) return;
    mapview->setMapType(static_cast<platform::MapType>(type));
}

void CCkartta::zoomTo(double latitudeDelta, double longitudeDelta)
{
    if (!mapview) return;
    platform::MapRegion region;
    region.center = imagePosition();
    region.latitudeDelta = platform::RegionFit::clampLatitudeSpan(latitudeDelta);
    region.longitudeDelta = platform::RegionFit::clampLongitudeSpan(longitudeDelta);
    mapview->setRegion(region, true);
    mapview->update();
}

void CCkartta::ZoomaaLahelle()
{
    if (!mapview) return;
    const platform::MapRegion shown = mapview->region();
    zoomTo(shown.latitudeDelta - shown.latitudeDelta / 2, shown.longitudeDelta - shown.longitudeDelta / 2);
}

void CCkartta::ZoomaaKauemmas()
{
    if (!mapview) return;
    const platform::MapRegion shown = mapview->region();
    zoomTo(shown.latitudeDelta + shown.latitudeDelta, shown.longitudeDelta + shown.longitudeDelta);
}

void CCkartta::SegmentedControl1_Open()
{
    SegmentedControl1->setSelected(0, true);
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
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ConstructContextualMenu(menu);
    connect(menu, &QMenu::triggered, this, &CCkartta::ContextualMenuAction);
    menu->popup(event->globalPos());
    event->accept();
}
