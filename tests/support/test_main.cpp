// Headless test main: the offscreen platform, a private HOME and XDG folders (so no test touches the
// user's real preferences), and every seam that could show a dialog or leave the process replaced.
#include "support/NetworkGuard.h"
#include "support/TestEnvironment.h"

#include "platform/base/WorkerPool.h"
#include "platform/shell/Application.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testenv::NetworkGuard::install();
    testenv::prepareProcessEnvironment();
    platform::Application app(argc, argv);
    testenv::installSeams();
    testenv::loadTestFonts();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // No background job may outlive the libraries it uses.
    platform::WorkerPool::shutdown();
    testenv::cleanup();
    // Nothing a test runs may reach beyond the loopback interface, not even with a name look-up.
    const QStringList refused = testenv::NetworkGuard::refused();
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "Network access outside loopback was attempted and refused:\n");
        for (const QString& attempt : refused) std::fprintf(stderr, "  %s\n", qPrintable(attempt));
        rc = 1;
    }
    return rc;
}
