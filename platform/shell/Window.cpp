#include "platform/shell/Window.h"

#include "platform/shell/MenuBarView.h"
#include "platform/shell/WindowList.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace platform {

namespace {
double& scaleOverride()
{
    static double factor = -1.0;
    return factor;
}
} // namespace

Window::Window(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resizeSettle_.setSingleShot(true);
    resizeSettle_.setInterval(kResizeSettleMs);
    connect(&resizeSettle_, &QTimer::timeout, this, [this] { resized(); });
    WindowList::instance().add(this);
}

Window::~Window()
{
    leaveList();
}

void Window::leaveList()
{
    // A window that has left the list is never the front window again: its commands are gone.
    menuHandlers_.clear();
    WindowList::instance().remove(this);
}

void Window::setSharedMenuBar(MenuModel* model)
{
    setMenuBar(new MenuBarView(model, this));
}

MenuBarView* Window::menuBarView() const
{
    return qobject_cast<MenuBarView*>(menuWidget());
}

void Window::setMenuHandler(int itemId, MenuHandler handler)
{
    menuHandlers_.insert(itemId, std::move(handler));
}

QAction* Window::menuActionFor(int itemId) const
{
    MenuBarView* view = menuBarView();
    return view ? view->actionFor(itemId) : nullptr;
}

int Window::chromeHeight() const
{
    int h = 0;
    if (QWidget* bar = menuWidget()) h += bar->isVisible() || !isVisible() ? bar->sizeHint().height() : 0;
    for (QToolBar* tb : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!tb->isHidden() && toolBarArea(tb) == Qt::TopToolBarArea) h += tb->sizeHint().height();
    }
    if (centralWidget() && isVisible() && centralWidget()->height() > 0) {
        return height() - centralWidget()->height();
    }
    return h;
}

int Window::contentWidth() const
{
    return centralWidget() && isVisible() ? centralWidget()->width() : width();
}

int Window::contentHeight() const
{
    return height() - chromeHeight();
}

void Window::setContentWidth(int width)
{
    resize(width, height());
}

void Window::setContentHeight(int height)
{
    resize(width(), height + chromeHeight());
}

void Window::setContentSize(int width, int height)
{
    resize(width, height + chromeHeight());
}

int Window::contentLeft() const
{
    return geometry().x();
}

int Window::contentTop() const
{
    return geometry().y() + chromeHeight();
}

// geometry() places the client area, leaving the window manager's frame out, also before the
// window has a frame; move() would place the frame.
void Window::setContentLeft(int left)
{
    QRect area = geometry();
    area.moveLeft(left);
    setGeometry(area);
}

void Window::setContentTop(int top)
{
    QRect area = geometry();
    area.moveTop(top - chromeHeight());
    setGeometry(area);
}

// Full screen and zoom are separate flags of the window state: each command changes only its own,
// so that a zoomed window that enters and leaves full screen comes back zoomed.
void Window::setFullScreenMode(bool on)
{
    const Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    setWindowState(on ? state | Qt::WindowFullScreen : state & ~Qt::WindowFullScreen);
    setVisible(true);
    if (on) activateWindow();
}

void Window::setZoomed(bool on)
{
    const Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    setWindowState(on ? state | Qt::WindowMaximized : state & ~Qt::WindowMaximized);
    setVisible(true);
}

double Window::backingScaleFactor() const
{
    if (scaleOverride() >= 0.0) return scaleOverride();
    if (QWindow* handle = windowHandle()) return handle->devicePixelRatio();
    return devicePixelRatioF();
}

void Window::setScaleFactorOverride(double factor)
{
    scaleOverride() = factor;
}

void Window::showAndRaise()
{
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
    WindowList::instance().bringToFront(this);
}

bool Window::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) WindowList::instance().bringToFront(this);
    // File > Close and its shortcut reach a window through its menu bar. A window without one
    // (a licence text, a small dialog) still closes with the same keys when it is in front.
    if (event->type() == QEvent::Show && !closeKeyInstalled_ && !menuWidget()) {
        closeKeyInstalled_ = true;
        auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_W), this);
        closeKey->setContext(Qt::WindowShortcut);
        connect(closeKey, &QShortcut::activated, this, [this] { close(); });
    }
    return QMainWindow::event(event);
}

void Window::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const bool wasFullScreen = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen;
    if (wasFullScreen == isFullScreen()) return;
    // The state flips at once, the size only when the window system has answered; a report made
    // in between would describe the old size under the new state.
    resizeSettle_.stop();
    fullScreenChanged(isFullScreen());
}

void Window::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    closed_ = true;
    closing();
    event->accept();
    leaveList();
}

void Window::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    resizing();
    resizeSettle_.start();
}

void Window::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    moved();
}

} // namespace platform
