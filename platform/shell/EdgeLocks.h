#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QWidget>

namespace platform {

// Keeps controls locked to edges of their parent as the parent is resized, the way a designer's
// edge locks do: a control locked left and right keeps both distances and so follows the width, one
// locked right only moves with the right edge, and likewise for top and bottom. Sizes in points.
//
// A control keeps the geometry it was meant to have even when that is smaller than nothing: a list
// locked top and bottom in a window shorter than its top has a negative height, shown as 0 high, and
// comes back to its bottom edge when the window grows. Code that places a locked control itself goes
// through setGeometry here; a geometry set behind the locks' back (a splitter drag) is taken as the
// control's new place at the next resize.
class EdgeLocks : public QObject {
    Q_OBJECT
public:
    // Watches parent's size changes.
    explicit EdgeLocks(QWidget* parent);

    void lock(QWidget* control, Qt::Edges edges);
    void setEdges(QWidget* control, Qt::Edges edges);
    // Places a locked (or not yet locked) control; a width or height below 0 is shown as 0.
    void setGeometry(QWidget* control, const QRect& intended);
    // The geometry the control is meant to have (before the clamp to 0).
    QRect intendedGeometry(QWidget* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        Qt::Edges edges;
        QRect intended;
        QRect applied;
    };
    Entry* entryFor(QWidget* control);
    const Entry* entryFor(QWidget* control) const;
    void follow(const QSize& oldSize, const QSize& newSize);

    QWidget* parent_;
    // The parent's size the controls were last placed for (a hidden parent's first resize event
    // does not say its old size).
    QSize placedFor_;
    QVector<Entry> entries_;
};

} // namespace platform
