#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class Window;

// The application's open windows, front to back (index 0 is the frontmost). A window enters at the
// front when it is created, moves to the front when it is activated and leaves when it closes or is
// destroyed. Hidden windows stay in the list.
class WindowList : public QObject {
    Q_OBJECT
public:
    static WindowList& instance();

    int count() const;
    QWidget* at(int index) const;          // null when out of range
    QList<QWidget*> windows() const;
    bool contains(const QWidget* window) const;

    void add(QWidget* window);
    void bringToFront(QWidget* window);
    void remove(QWidget* window);

    // The first window of type T, front to back, or null.
    template <class T> T* first() const
    {
        for (QWidget* w : windows()) {
            if (auto* t = qobject_cast<T*>(w)) return t;
        }
        return nullptr;
    }

    // The frontmost document window (Window::isDocumentWindow), or null.
    Window* frontDocumentWindow() const;

    // While a hold is active, an empty list does not end the application (a command such as
    // File > Open may close the last window on its way to opening another).
    void holdQuit();
    void releaseQuit();
    bool quitHeld() const { return holds_ > 0; }

Q_SIGNALS:
    // The last window has left the list and no hold is active.
    void becameEmpty();

private:
    void prune();
    void checkEmpty();
    QList<QPointer<QWidget>> windows_;
    int holds_ = 0;
};

// Keeps a quit hold for the lifetime of a scope.
class QuitHold {
public:
    QuitHold() { WindowList::instance().holdQuit(); }
    ~QuitHold() { WindowList::instance().releaseQuit(); }
    QuitHold(const QuitHold&) = delete;
    QuitHold& operator=(const QuitHold&) = delete;
};

} // namespace platform
