#include "services/WindowMenuItem.h"

#include "platform/shell/Window.h"

// An entry carries the check mark of the window in front, so it is checkable.
WindowMenuItem::WindowMenuItem(QWidget* window) : platform::MenuItem(QString(), QString()), mWindow_(window)
{
    setCheckable(true);
}

bool WindowMenuItem::Event_Action()
{
    if (auto* w = qobject_cast<platform::Window*>(mWindow_.data())) w->showAndRaise();
    else if (mWindow_) {
        mWindow_->show();
        mWindow_->raise();
        mWindow_->activateWindow();
    }
    return false;
}
