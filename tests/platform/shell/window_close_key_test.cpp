// Ctrl+W closes a window that shows no menu bar of its own, as File > Close does for the others.
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(WindowCloseKey, AWindowWithoutAMenuBarClosesWithCtrlW)
{
    platform::QuitHold hold;
    // A QPointer becomes null when the window is destroyed, so the checks after Ctrl+W never touch
    // a freed window.
    QPointer<platform::Window> w = new platform::Window();
    w->setCentralWidget(new QWidget());
    w->resize(200, 150);
    w->showAndRaise();
    // Key events go to the active window, and waiting for activation keeps Ctrl+W from being sent
    // too early.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    // Once closed, the window may still exist and report isClosed, or it may already be gone.
    EXPECT_TRUE(w.isNull() || w->isClosed());
    // Delivering pending deferred deletions destroys a window scheduled for deletion, after which
    // the pointer must be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST(WindowCloseKey, OtherKeysLeaveItOpen)
{
    platform::QuitHold hold;
    auto* w = new platform::Window();
    w->setCentralWidget(new QWidget());
    w->showAndRaise();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Plain W and Ctrl+Q both leave the window open. The raw pointer means the test closes it
    // itself at the end.
    QTest::keyClick(w, Qt::Key_W);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w->isClosed());
    w->close();
}

} // namespace
