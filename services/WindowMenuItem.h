#pragma once

#include "platform/shell/MenuItem.h"

#include <QPointer>
#include <QWidget>

// The Window-menu entry of one image window: choosing it brings that window to the front.
class WindowMenuItem : public platform::MenuItem {
    Q_OBJECT
public:
    explicit WindowMenuItem(QWidget* window);

    QWidget* mWindow() const { return mWindow_.data(); }

    // Shows the window and reports the choice as not handled.
    bool Event_Action();
    bool action() override { return Event_Action(); }
    bool hasOwnAction() const override { return true; }

private:
    QPointer<QWidget> mWindow_;
};
