/*
 * Brings the item's window forward, through showAndRaise for a platform::Window, else by show,
 * raise and activate; a destroyed window's null pointer does nothing.
 */
#include "services/WindowMenuItem.h"

#include "platform/shell/Window.h"

WindowMenuItem::WindowMenuItem(QWidget* window) : platform::MenuItem(QString(), QString()), mWindow_(window) {}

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
