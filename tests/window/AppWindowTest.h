#pragma once

#include "WindowTestSupport.h"
#include "app/App.h"

namespace wintest {

// A window test with the application started once for the whole suite; each test starts with no
// window open (neither the default window of the start-up nor the last test's windows).
class AppWindowTest : public WindowTest {
protected:
    static void SetUpTestSuite() { App::Startup(); }
    static void TearDownTestSuite() { App::Shutdown(); }

    void SetUp() override
    {
        WindowTest::SetUp();
        closeAllWindows();
    }
};

} // namespace wintest
