#pragma once

// Counts the paints that reach a widget.
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testenv {

class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    // Counts the paints of `widget` from now on.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

    int paints = 0;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace testenv
