// Full screen and zoom are independent window states: leaving one keeps the other.
#include "platform/shell/Window.h"
#include "support/TestEnvironment.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using platform::Window;

namespace {

// The name doubles as the gtest case name. zoomFirst zooms before anything else, fullScreenBetween
// enters and then leaves full screen, and zoomedAfter is the zoom state expected at the end.
struct StateCase {
    const char* name;
    bool zoomFirst;
    bool fullScreenBetween;
    bool zoomedAfter;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class WindowStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(WindowStates, LeavingFullScreenKeepsZoom)
{
    const StateCase& c = GetParam();
    QPointer<Window> window = new Window;
    window->resize(300, 200);
    window->show();
    if (c.zoomFirst) {
        window->setZoomed(true);
        // QTRY_VERIFY keeps processing events and retrying until the condition holds or a timeout
        // passes, because the window system applies state changes asynchronously.
        QTRY_VERIFY(window->isZoomed());
    }
    if (c.fullScreenBetween) {
        window->setFullScreenMode(true);
        QTRY_VERIFY(window->isFullScreenMode());
        window->setFullScreenMode(false);
        QTRY_VERIFY(!window->isFullScreenMode());
    }
    // A full-screen round trip must leave the zoom state as it was in both directions: a zoomed
    // window stays zoomed and a normal one is not zoomed.
    EXPECT_EQ(window->isZoomed(), c.zoomedAfter);
    EXPECT_TRUE(window->isVisible());
    delete window;
}

// The lambda reuses each case's name, which contains only letters, as its gtest name.
INSTANTIATE_TEST_SUITE_P(Cases, WindowStates,
                         ::testing::Values(StateCase{"ZoomedThroughFullScreen", true, true, true},
                                           StateCase{"NormalThroughFullScreen", false, true, false},
                                           StateCase{"ZoomedOnly", true, false, true}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(WindowStates, UnzoomingInFullScreenKeepsFullScreen)
{
    QPointer<Window> window = new Window;
    window->show();
    window->setZoomed(true);
    window->setFullScreenMode(true);
    QTRY_VERIFY(window->isFullScreenMode());
    // These checks run without waiting, so unzooming must clear the zoom at once while keeping
    // full screen. Leaving full screen afterwards must not bring the zoom back.
    window->setZoomed(false);
    EXPECT_TRUE(window->isFullScreenMode());
    EXPECT_FALSE(window->isZoomed());
    window->setFullScreenMode(false);
    QTRY_VERIFY(!window->isFullScreenMode());
    EXPECT_FALSE(window->isZoomed());
    delete window;
}

} // namespace
