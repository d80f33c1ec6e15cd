#pragma once

#include <QColor>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace platform {

// A horizontal splitter bar between two sets of controls of one parent: the controls before it
// (above) end at the bar, the controls after it (below) begin under it. Dragging the bar resizes the
// controls before it and moves and resizes those after it, keeping at least minimumBefore points
// between the top of the highest control before the bar and the bar, and minimumAfter points between
// the bar and the parent's bottom edge. Released within the docking zone of either end, the bar
// docks at that end; a double-click docks it at the end before it, and a second one puts it back
// where it was. Positions in points of the parent.
class Splitter : public QWidget {
    Q_OBJECT
public:
    explicit Splitter(QWidget* parent = nullptr);

    // A control before (above) the bar when before is true, else after (below) it.
    void addControl(QWidget* control, bool before);
    QVector<QWidget*> controlsBefore() const;
    QVector<QWidget*> controlsAfter() const;

    void setMinimumBefore(int points) { minimumBefore_ = points; }
    void setMinimumAfter(int points) { minimumAfter_ = points; }
    void setDockZone(int points) { dockZone_ = points; }
    int minimumBefore() const { return minimumBefore_; }
    int minimumAfter() const { return minimumAfter_; }
    int dockZone() const { return dockZone_; }
    void setBarColour(const QColor& colour);

    // The highest and the lowest top the bar can have now.
    int lowestTop() const;
    int highestTop() const;
    // Moves the bar to top (clamped to the ends), resizing the controls as a drag does.
    void moveBarTo(int top);
    bool isDocked() const { return docked_; }
    // What a double-click does: dock at the end before the bar, or undock back to where it was.
    void toggleDocked();

Q_SIGNALS:
    // The bar and its controls have been moved by the user.
    void barMoved(int top);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QVector<QPointer<QWidget>> before_;
    QVector<QPointer<QWidget>> after_;
    int minimumBefore_ = 0;
    int minimumAfter_ = 0;
    int dockZone_ = 0;
    QColor barColour_ = Qt::black;
    bool dragging_ = false;
    int grabOffset_ = 0;
    bool docked_ = false;
    int undockedTop_ = 0;
};

} // namespace platform
