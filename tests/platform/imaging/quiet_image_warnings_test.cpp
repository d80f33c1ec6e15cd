// The image libraries are silenced through their own handlers: the process's standard error stays
// where it was, and what other threads and the application say is not lost meanwhile.
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/QuietImageWarnings.h"
#include "support/TestEnvironment.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::QuietImageWarnings;

namespace {

QMutex recordedLock;
QStringList& recordedMessages()
{
    static QStringList messages;
    return messages;
}

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&recordedLock);
    recordedMessages() << message;
}

Q_LOGGING_CATEGORY(lcPlugin, "qt.imageformats.test")

class QuietImageWarningsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder stands where the application's handler would; the filter, installed once for
        // the process, goes in front of it.
        static const bool installed = [] {
            qInstallMessageHandler(recordMessage);
            QuietImageWarnings::installProcessWide();
            return true;
        }();
        ASSERT_TRUE(installed);
        QMutexLocker lock(&recordedLock);
        recordedMessages().clear();
    }
    static QStringList messages()
    {
        QMutexLocker lock(&recordedLock);
        return recordedMessages();
    }
};

TEST_F(QuietImageWarningsTest, StandardErrorIsNeverRedirected)
{
    struct stat before;
    ASSERT_EQ(::fstat(STDERR_FILENO, &before), 0);
    {
        QuietImageWarnings quiet;
        struct stat during;
        ASSERT_EQ(::fstat(STDERR_FILENO, &during), 0);
        EXPECT_EQ(during.st_dev, before.st_dev);
        EXPECT_EQ(during.st_ino, before.st_ino);
        EXPECT_EQ(during.st_rdev, before.st_rdev);
    }
    // A decode of a damaged file, which makes the libraries talk, leaves it alone as well.
    struct stat after;
    platform::ImageDecoder::decode(testenv::fixture(QStringLiteral("jpeg_truncated.jpg")));
    ASSERT_EQ(::fstat(STDERR_FILENO, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(QuietImageWarningsTest, OtherThreadsAndSeriousMessagesStillReachTheHandler)
{
    {
        QuietImageWarnings quiet;
        qWarning("a plug-in's warning on the decoding thread");
        qCritical("a critical message on the decoding thread");
        std::thread other([] { qWarning("another thread's warning"); });
        other.join();
    }
    qWarning("the decoding thread's warning after the decode");
    const QStringList seen = messages();
    EXPECT_FALSE(seen.contains(QStringLiteral("a plug-in's warning on the decoding thread")));
    EXPECT_TRUE(seen.contains(QStringLiteral("a critical message on the decoding thread")));
    EXPECT_TRUE(seen.contains(QStringLiteral("another thread's warning")));
    EXPECT_TRUE(seen.contains(QStringLiteral("the decoding thread's warning after the decode")));
}

TEST_F(QuietImageWarningsTest, TheImageCategoriesAreDroppedEverywhere)
{
    qCWarning(lcPlugin, "an image plug-in's categorised warning");
    std::thread other([] { qCWarning(lcPlugin, "the same from another thread"); });
    other.join();
    qCCritical(lcPlugin, "an image plug-in's critical message");
    const QStringList seen = messages();
    EXPECT_FALSE(seen.contains(QStringLiteral("an image plug-in's categorised warning")));
    EXPECT_FALSE(seen.contains(QStringLiteral("the same from another thread")));
    EXPECT_TRUE(seen.contains(QStringLiteral("an image plug-in's critical message")));
}

} // namespace
