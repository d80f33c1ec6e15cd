// The windows' titles: each window's title is its own text ("PIcture", the file's name, "☌",
// "Info"), and a window system that decorates windows shows that text alone, without the
// application's name after it.
#include "window/WindowTestSupport.h"

#include "app/App.h"
#include "info/InfoIkkuna.h"
#include "window/CompanionWindows.h"
#include "window/SuurennusIkkuna.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#ifdef PIKSELORA_TEST_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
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
    ASSERT_FALSE(w->KuvaMittaKangas1()->Kuva().isNull());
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

#endif

} // namespace
