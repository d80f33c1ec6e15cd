/*
 * Keeps the window order in weak QPointers, so a destroyed window becomes a null entry instead of
 * a dangling one. Readers skip null entries, add and bringToFront prune them first, and
 * becameEmpty is emitted only when no quit hold is active and no live window remains.
 */
#include "platform/shell/WindowList.h"

#include "platform/shell/Window.h"

namespace platform {

WindowList& WindowList::instance()
{
    static WindowList list;
    return list;
}

void WindowList::prune()
{
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const QPointer<QWidget>& p) { return p.isNull(); }),
                   windows_.end());
}

int WindowList::count() const
{
    int n = 0;
    for (const auto& w : windows_) n += w.isNull() ? 0 : 1;
    return n;
}

QWidget* WindowList::at(int index) const
{
    const QList<QWidget*> all = windows();
    // Indexes the live windows only, matching count(): with [A, null, B], at(1) is B.
    return index >= 0 && index < all.size() ? all.at(index) : nullptr;
}

QList<QWidget*> WindowList::windows() const
{
    QList<QWidget*> out;
    for (const auto& w : windows_) {
        if (!w.isNull()) out << w.data();
    }
    return out;
}

bool WindowList::contains(const QWidget* window) const
{
    for (const auto& w : windows_) {
        if (w.data() == window) return true;
    }
    return false;
}

void WindowList::add(QWidget* window)
{
    prune();
    // A null or already listed window is ignored, so add never reorders; bringToFront does.
    if (!window || contains(window)) return;
    windows_.prepend(window);
}

void WindowList::bringToFront(QWidget* window)
{
    prune();
    for (int i = 0; i < windows_.size(); ++i) {
        if (windows_[i].data() == window) {
            windows_.move(i, 0);
            return;
        }
    }
}

void WindowList::remove(QWidget* window)
{
    const int before = windows_.size();
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [window](const QPointer<QWidget>& p) { return p.isNull() || p.data() == window; }),
                   windows_.end());
    // Only a call that erased an entry, a null one included, checks for emptiness.
    if (windows_.size() != before) checkEmpty();
}

void WindowList::holdQuit()
{
    ++holds_;
}

void WindowList::releaseQuit()
{
    // Floors at zero and always rechecks, so releasing the last hold with no windows emits
    // becameEmpty.
    if (holds_ > 0) --holds_;
    checkEmpty();
}

void WindowList::checkEmpty()
{
    if (holds_ == 0 && count() == 0) Q_EMIT becameEmpty();
}

Window* WindowList::frontDocumentWindow() const
{
    for (QWidget* w : windows()) {
        auto* window = qobject_cast<Window*>(w);
        if (window && window->isDocumentWindow()) return window;
    }
    return nullptr;
}

} // namespace platform
