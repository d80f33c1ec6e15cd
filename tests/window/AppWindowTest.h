#pragma once

#include "WindowTestSupport.h"
#include "app/App.h"
#include "services/Settings.h"
#include "window/LaskuriLuokka.h"

#include <QTemporaryDir>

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

// A magnifier test: the companion timer stopped (the test shows and hides the magnifier itself), no
// stored magnifier place or size, and a temporary folder for the test's pictures.
class MagnifierWindowTest : public AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        App::instance()->Laskuri->stop();
        Settings::setWholeNumber(Settings::Key::Sli_lev, 0);
        Settings::setWholeNumber(Settings::Key::Sli_kor, 0);
        Settings::setWholeNumber(Settings::Key::Sli_top, 0);
        Settings::setWholeNumber(Settings::Key::Sli_left, 0);
        ASSERT_TRUE(dir_.isValid());
    }

    QTemporaryDir dir_;
};

} // namespace wintest
