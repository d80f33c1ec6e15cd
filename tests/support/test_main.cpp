// Headless test main: the offscreen platform, a private HOME and XDG folders (so no test touches the
// user's real preferences), and every seam that could show a dialog or leave the process replaced.
#include "support/TestEnvironment.h"

#include "platform/shell/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testenv::prepareProcessEnvironment();
    platform::Application app(argc, argv);
    testenv::installSeams();
    testenv::loadTestFonts();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    testenv::cleanup();
    return rc;
}
