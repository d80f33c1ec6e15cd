#pragma once

// Mouse events from QTest go through the window, as the window system delivers them: buttons
// held during a drag, the implicit grab that sends a release outside the widget to it.
#ifndef QTEST_QPA_MOUSE_HANDLING
#define QTEST_QPA_MOUSE_HANDLING
#endif

#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <memory>

namespace canvastest {

// A plain top-level host of 760 x 480 with a canvas that fills it, shown offscreen and opened
// with the canvas's display defaults (300 ppi, every unit shown). The host holds the document the
// canvas shows, as an image window does.
struct Host {
    std::unique_ptr<ImageDocument> document;
    std::unique_ptr<QWidget> window;
    KuvaMittaKangas* canvas = nullptr;

    explicit Host(int width = 760, int height = 480)
        : document(std::make_unique<ImageDocument>()), window(std::make_unique<QWidget>())
    {
        window->resize(width, height);
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor(10, 200, 10));
        window->setPalette(palette);
        canvas = new KuvaMittaKangas(document.get(), window.get());
        canvas->setGeometry(0, 0, width, height);
        canvas->Event_Open();
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get(), 20000);
    }

    ~Host()
    {
        // The canvas goes before its document.
        window.reset();
    }

    // What the canvas paints, over the host's background.
    QImage render() const
    {
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// A picture of two halves: left half `left`, right half `right`.
inline QImage twoColourPicture(int width, int height, QColor left, QColor right)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter p(&picture);
    p.fillRect(0, 0, width / 2, height, left);
    p.fillRect(width / 2, 0, width - width / 2, height, right);
    return picture;
}

inline void press(QWidget* w, QPoint at) { QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at); }
// A gesture sent to the widget itself, for points that QTest cannot name: it takes (0, 0) for
// "the widget's centre".
inline void sendMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

inline void directDrag(QWidget* w, QPoint from, QPoint to)
{
    sendMouse(w, QEvent::MouseButtonPress, from);
    sendMouse(w, QEvent::MouseMove, (from + to) / 2);
    sendMouse(w, QEvent::MouseMove, to);
    sendMouse(w, QEvent::MouseButtonRelease, to);
}

inline void release(QWidget* w, QPoint at) { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at); }

// The pointer moved over the widget (a drag step after a press, else a hover).
inline void move(QWidget* w, QPoint at) { QTest::mouseMove(w, at); }

// Press at from, drag through the midpoint to `to`, release at `to`.
inline void drag(QWidget* w, QPoint from, QPoint to)
{
    press(w, from);
    move(w, (from + to) / 2);
    move(w, to);
    release(w, to);
}

inline bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace canvastest
