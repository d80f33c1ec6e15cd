// The windows' titles: each window's title is its own text ("PIcture", the file's name, "☌",
// "Info"), and a window system that decorates windows shows that text alone, without the
// application's name after it. Under a real window manager, a companion window that the companion
// timer shows again does not take the focus from its image window.
#include "window/WindowTestSupport.h"

#include "app/App.h"
#include "info/InfoIkkuna.h"
#include "window/CompanionWindows.h"
#include "window/SuurennusIkkuna.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#ifdef PIKSELORA_TEST_X11
#include "support/OnDisplay.h"
#include "support/OwnXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

#include <memory>

using namespace wintest;

namespace {

class WindowTitles : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        App::Startup();
        closeAllWindows();
    }
    void TearDown() override
    {
        App::Shutdown();
        WindowTest::TearDown();
    }
};

TEST_F(WindowTitles, EachWindowsTitleIsItsOwnText)
{
    KuvaIkkuna* w = openWindow();
    EXPECT_EQ(s(w->windowTitle()), "PIcture");
    w->AvaaKuva(fixture("jpeg_canon_eos_d60_300dpi.jpg"));
    ASSERT_FALSE(w->document()->wholePicture().isNull());
    platform::WindowList::instance().bringToFront(w);
    EXPECT_EQ(s(w->windowTitle()), "jpeg_canon_eos_d60_300dpi.jpg");

    platform::MenuDispatcher::instance().choose(MenuName::MenuTyokalutSuurennuslasi);
    SuurennusIkkuna* magnifier = CompanionWindows::magnifierOf(w);
    ASSERT_NE(magnifier, nullptr);
    EXPECT_EQ(magnifier->windowTitle(), QStringLiteral("\u260C"));

    platform::WindowList::instance().bringToFront(w);
    platform::MenuDispatcher::instance().choose(MenuName::kMenuTyokalutInfo);
    InfoIkkuna* info = CompanionWindows::informationOf(w);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(s(info->windowTitle()), "Info");

    // The window system is handed the same texts.
    for (QWidget* window : {static_cast<QWidget*>(w), static_cast<QWidget*>(info)}) {
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->title(), window->windowTitle());
    }
}

#ifdef PIKSELORA_TEST_X11

// The _NET_WM_NAME of every viewable top-level window of the display.
QStringList shownTitles(Display* display)
{
    QStringList titles;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return titles;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], netWmName, 0, 1024, False, utf8, &type, &format, &items, &after,
                               &data) == Success && data) {
            titles << QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
            XFree(data);
        }
    }
    if (children) XFree(children);
    return titles;
}

// The real program on an X server of the test's own (Xvfb, on a local socket only): the title the
// window system shows for its first window is "PIcture", not "PIcture — Pikselora".
TEST(WindowTitlesOnX11, TheWindowSystemShowsTheTitleAlone)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd 1: the server picks a free display and writes its number on its standard output.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(30000)) number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display number";
    const QString displayName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("HOME"), testenv::homeDir());
    env.insert(QStringLiteral("PIKSELORA_ANNOUNCE_READY"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PIKSELORA_BINARY), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray said;
    while (!said.contains("ready\n") && program.waitForReadyRead(60000)) said += program.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();

    const QByteArray displayBytes = displayName.toLatin1();
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(displayBytes.constData()), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    QStringList titles;
    EXPECT_TRUE(waitUntil([&] {
        titles = shownTitles(display.get());
        return !titles.isEmpty();
    }));
    EXPECT_EQ(titles, QStringList{QStringLiteral("PIcture")}) << s(titles.join(QStringLiteral(" | ")));

    display.reset();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(60000));
    server.terminate();
    server.waitForFinished(30000);
}

// The clients the window manager manages (_NET_CLIENT_LIST), in the order it gives them.
QList<Window> managedClients(Display* display)
{
    QList<Window> clients;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                           1024, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success && data) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < items; ++i) clients << Window(windows[i]);
        XFree(data);
    }
    return clients;
}

QString netWmName(Display* display, Window window)
{
    QString title;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                           &data) == Success && data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
        XFree(data);
    }
    return title;
}

// The managed client with this title; 0 when there is none.
Window clientTitled(Display* display, const QString& title)
{
    for (Window w : managedClients(display))
        if (netWmName(display, w) == title) return w;
    return 0;
}

QStringList clientTitles(Display* display)
{
    QStringList titles;
    for (Window w : managedClients(display)) titles << netWmName(display, w);
    return titles;
}

bool viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The active window as the window manager reports it (_NET_ACTIVE_WINDOW of the root window).
Window activeWindow(Display* display)
{
    Window active = 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0,
                           1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success && data) {
        if (items == 1) active = Window(*reinterpret_cast<const unsigned long*>(data));
        XFree(data);
    }
    return active;
}

// Asks the window manager, as a pager or the user would, to activate the window (restoring it
// when it is minimised).
void requestActivation(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: the user's own request
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// A key with Control, as the keyboard sends it to the window that has the focus.
void sendControlKey(Display* display, Window window, KeySym key)
{
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event = {};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.state = ControlMask;
        event.xkey.keycode = XKeysymToKeycode(display, key);
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

// One round trip through the window manager: it sets the frame extents that a fresh window of the
// test asks for. The window manager handles its events in order, so everything that reached it
// before the request has been handled once the answer is there.
bool roundTripThroughWindowManager(Display* display)
{
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    const bool answered = waitUntil([&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool set = XGetWindowProperty(display, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                            &items, &after, &data) == Success && data && items == 4;
        if (data) XFree(data);
        return set;
    });
    XDestroyWindow(display, probe);
    XFlush(display);
    return answered;
}

// Switching back to an image window whose companion is open: the companion timer shows the
// companion again, and the image window keeps the focus the user gave it. Only the command's own
// showing makes the companion the active window. Under openbox on an X server of the test's own,
// checked by the active window the window manager reports.
TEST(CompanionFocusOnX11, ACompanionShownAgainLeavesTheFocusWithItsImageWindow)
{
    const QString openboxPath = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openboxPath.isEmpty()) GTEST_SKIP() << "openbox is not installed";
    testenv::OwnXServer server;
    ASSERT_FALSE(server.name().isEmpty()) << "no X server of the test's own";
    const QByteArray displayBytes = server.name().toLatin1();
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(displayBytes.constData()), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    Display* x = display.get();

    QTemporaryDir config;
    ASSERT_TRUE(QDir().mkpath(config.path() + QStringLiteral("/cache")));
    testenv::OnDisplay windowManager(server.name(), config.path());
    windowManager.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.process().setStandardOutputFile(QProcess::nullDevice());
    windowManager.process().start(openboxPath, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(windowManager.process().waitForStarted(10000));
    // The window manager is in charge once it announces itself on the root window.
    ASSERT_TRUE(waitUntil([&] {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool set = XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False),
                                            0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                                            &data) == Success && data && items == 1;
        if (data) XFree(data);
        return set;
    }));

    const QString picture = testenv::fixture(QStringLiteral("jpeg_canon_eos_d60_300dpi.jpg"));
    testenv::OnDisplay program(server.name(), config.path());
    program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.process().start(QStringLiteral(PIKSELORA_BINARY), {picture});
    ASSERT_TRUE(program.process().waitForStarted(10000));
    QByteArray said;
    while (!said.contains("ready\n") && program.process().waitForReadyRead(60000))
        said += program.process().readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();

    // The program shows its first, empty window and then the window of the file it was given; the
    // window manager lists its clients in the order they were mapped.
    Window image = 0;
    ASSERT_TRUE(waitUntil([&] {
        QList<Window> shown;
        for (Window w : managedClients(x))
            if (viewable(x, w)) shown << w;
        image = shown.size() == 2 ? shown.last() : 0;
        return image != 0;
    })) << "not two image windows in sight among: " << s(clientTitles(x).join(QStringLiteral(" | ")));
    requestActivation(x, image);
    ASSERT_TRUE(waitUntil([&] { return activeWindow(x) == image; }));

    // Ctrl+I: the command's showing makes the information window the active window.
    Window info = 0;
    sendControlKey(x, image, XK_i);
    ASSERT_TRUE(waitUntil([&] {
        info = clientTitled(x, QStringLiteral("Info"));
        return viewable(x, info) && activeWindow(x) == info;
    })) << "the information window did not come up as the active window: " << info << " " << viewable(x, info)
        << ", the active window is " << s(netWmName(x, activeWindow(x))) << "; "
        << s(clientTitles(x).join(QStringLiteral(" | ")));

    // Minimised, the image window's companion goes out of sight with it.
    XIconifyWindow(x, image, DefaultScreen(x));
    XFlush(x);
    ASSERT_TRUE(waitUntil([&] { return !viewable(x, image) && !viewable(x, info); }));

    // Restored by the user, the image window is the active window; the companion timer shows the
    // information window again, and the focus stays with the image window.
    requestActivation(x, image);
    ASSERT_TRUE(waitUntil([&] { return viewable(x, image) && viewable(x, info); }));
    // Two round trips: the first ends once the window manager has dealt with the companion's
    // mapping (and asked for any change of focus), the second once it has heard where the focus went.
    ASSERT_TRUE(roundTripThroughWindowManager(x));
    ASSERT_TRUE(roundTripThroughWindowManager(x));
    EXPECT_EQ(activeWindow(x), image) << "the active window is " << s(netWmName(x, activeWindow(x)));

    program.process().terminate();
    EXPECT_TRUE(program.process().waitForFinished(60000));
}

#endif

} // namespace
