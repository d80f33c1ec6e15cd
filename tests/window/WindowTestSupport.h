#pragma once

// Shared set-up for the image-window tests: a fresh preference file per test, a fixed screen, no
// modifier keys, the shared menu bar connected to the dispatcher, and every window closed afterwards.
#include "canvas/KuvaMittaKangas.h"
#include "platform/base/PreferenceStore.h"
#include "platform/shell/DefaultApplication.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/Screens.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"
#include "services/FileTypes1.h"
#include "services/MainMenuBar.h"
#include "support/TestEnvironment.h"
#include "window/KuvaIkkuna.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace wintest {

inline std::string s(const QString& text)
{
    return text.toStdString();
}

// Runs the event loop until cond holds or timeoutMs has passed; returns cond's last value. The
// bound is generous: it only matters when the condition never comes, and a busy machine is slow.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > qint64(timeoutMs) * testenv::timeScale()) return cond();
        QTest::qWait(10);
    }
    return true;
}

// Delivers every event already posted (paint requests included), without waiting for any timer.
inline void flushPostedEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Nothing is under way that could change the window's size by itself: no finished-resize report
// is still to come and no fit is requested. Once this holds, the size stays until something new
// (a resize, a picture, a rotation) happens.
inline bool settled(KuvaIkkuna* w)
{
    return !w->resizeSettling() && !w->KokoaMuutetaan();
}

inline void closeAllWindows()
{
    for (QWidget* w : platform::WindowList::instance().windows()) {
        if (w) w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline platform::MenuItem* item(MenuName name)
{
    return MainMenuBar::instance()->Item(name);
}

// Names a menu item in test messages.
inline const char* nameOf(MenuName name)
{
    return menuNameText(name);
}

// The image-window entries of the Window menu (after its five fixed items).
inline QList<platform::MenuItem*> windowEntries()
{
    QList<platform::MenuItem*> out;
    platform::MenuItem* menu = MainMenuBar::instance()->Item(MenuName::WindowMenu);
    for (int i = 5; i < menu->count(); ++i) out << menu->item(i);
    return out;
}

// A picture whose four corners differ from each other and from the rest.
inline QImage cornerPicture(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    picture.setPixelColor(0, 0, QColor(255, 0, 0));
    picture.setPixelColor(width - 1, 0, QColor(0, 255, 0));
    picture.setPixelColor(0, height - 1, QColor(0, 0, 255));
    picture.setPixelColor(width - 1, height - 1, QColor(255, 255, 0));
    return format == QImage::Format_RGB32 ? picture : picture.convertToFormat(format);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        prefsFile_ = testenv::homeDir() + QStringLiteral("/prefs-%1.ini").arg(++counter);
        QFile::remove(prefsFile_);
        platform::PreferenceStore::setFilePathOverride(prefsFile_);
        platform::Screens::setAvailableGeometryOverride(QRect(0, 0, 1280, 800));
        platform::Keyboard::setShiftOverride(0);
        platform::Keyboard::setAltOverride(0);
        platform::Window::setScaleFactorOverride(1.0);
        platform::FileDialogs::setAnswerer([](const platform::FileDialogRequest&) { return QString(); });
        platform::DefaultApplication::setOpener([this](const QString& file) { handedOver_ << file; });
        FileTypes1::_Initialize();
        platform::MenuDispatcher::instance().setModel(MainMenuBar::instance());
        savedLocale_ = QLocale();
        holdQuit_ = true;
        platform::WindowList::instance().holdQuit();
    }

    void TearDown() override
    {
        closeAllWindows();
        if (holdQuit_) platform::WindowList::instance().releaseQuit();
        platform::Screens::setAvailableGeometryOverride(QRect());
        platform::Keyboard::setShiftOverride(-1);
        platform::Keyboard::setAltOverride(-1);
        platform::Window::setScaleFactorOverride(-1.0);
        platform::FileDialogs::setAnswerer(nullptr);
        platform::DefaultApplication::setOpener(nullptr);
        QLocale::setDefault(savedLocale_);
        platform::PreferenceStore::setFilePathOverride(QString());
    }

    // A new image window, shown and exposed.
    KuvaIkkuna* openWindow()
    {
        auto* window = new KuvaIkkuna();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 20000));
        return window;
    }

    // Makes the window the active, frontmost one (needed for shortcuts).
    static void activate(KuvaIkkuna* window)
    {
        window->showAndRaise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 20000));
    }

    static QString fixture(const char* name) { return testenv::fixture(QLatin1String(name)); }

    QString prefsFile_;
    QStringList handedOver_; // files handed to their default application
    QLocale savedLocale_;
    bool holdQuit_ = false;
};

} // namespace wintest
