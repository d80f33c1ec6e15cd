#pragma once

#include <QGeoCoordinate>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QAction;
class QMenu;
class QTimer;

namespace platform {
class MapView;
class SegmentedControl;
} // namespace platform

// The map panel of the information window: a map centred on the image's GPS position at a close
// zoom, with a pin at the centre, the map-type control (Map, Satellite, Hybrid) and the zoom
// control ("+", "–") below the map, and the same commands in its context menu. The map appears
// 1500 ms after the panel is made and the pin 1000 ms after that. When no map view can be made the
// panel stays empty and every command does nothing. Sizes in points; coordinates in degrees.
class CCkartta : public QWidget {
    Q_OBJECT
public:
    // The two one-shot delays, in milliseconds: centring after creation, the pin after centring.
    struct Delays {
        int centring = 1500;
        int pin = 1000;
    };

    explicit CCkartta(QWidget* parent = nullptr);
    CCkartta(QWidget* parent, const Delays& delays);
    ~CCkartta() override;

    // The image's position as decimal-degree texts with "." as the decimal point and a leading
    // "-" for south and west; "" when the image has none (then 0 is used). Set by the creator
    // before the centring delay has passed.
    const QString& Latti() const { return Latti_; }
    const QString& Longi() const { return Longi_; }
    void setLatti(const QString& text) { Latti_ = text; }
    void setLongi(const QString& text) { Longi_ = text; }
    // The information window that embeds the panel; the panel reads nothing from it.
    const QPointer<QWidget>& KohdeInfoIkkuna() const { return KohdeInfoIkkuna_; }
    void setKohdeInfoIkkuna(QWidget* window) { KohdeInfoIkkuna_ = window; }

    // Controls. mapview is null when no map view could be made.
    platform::MapView* mapview() const { return mapview_; }
    QTimer* Timer1() const { return Timer1_; }
    QTimer* Timer2() const { return Timer2_; }
    platform::SegmentedControl* SegmentedControl1() const { return SegmentedControl1_; }   // map type
    platform::SegmentedControl* SegmentedControl2() const { return SegmentedControl2_; }   // zoom

    // The pins added to the map, in the order of adding.
    const QVector<QGeoCoordinate>& Pins() const { return Pins_; }

    // 0 standard map, 1 satellite, 2 hybrid; any other number leaves the map as it is.
    void SetMapType(int type);
    // One pin at the centre the map shows now.
    void AddPin();
    // Re-centre on the image's position at half (zoom in) or twice (zoom out) the span shown now,
    // animated.
    void ZoomaaLahelle();
    void ZoomaaKauemmas();

    // The image's position as the panel reads it: the texts as numbers ("" is 0), clamped to
    // valid latitudes and longitudes.
    QGeoCoordinate imagePosition() const;

    // Handlers.
    void Timer1_Action();
    void Timer2_Action();
    void SegmentedControl1_Open();
    void SegmentedControl1_Action(int index);
    void SegmentedControl2_Action(int index);
    // Appends the context menu's items to menu.
    void ConstructContextualMenu(QMenu* menu);
    // Acts on a chosen item of that menu by its text.
    void ContextualMenuAction(QAction* item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void createControls(const Delays& delays);
    void layoutControls();
    void zoomTo(double latitudeDelta, double longitudeDelta);

    QString Latti_;
    QString Longi_;
    QPointer<QWidget> KohdeInfoIkkuna_;
    platform::MapView* mapview_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QTimer* Timer2_ = nullptr;
    platform::SegmentedControl* SegmentedControl1_ = nullptr;
    platform::SegmentedControl* SegmentedControl2_ = nullptr;
    QVector<QGeoCoordinate> Pins_;
};
