// The one unhandled-exception handler: an exception that escapes an event handler is reported and
// the application keeps running.
#include "platform/base/Exceptions.h"
#include "platform/base/SystemLog.h"
#include "platform/shell/Application.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Tests that platform::Application catches an exception thrown from an object's event handler,
// logs it and carries on with later events, and that SystemLog escapes control characters. Thrower
// throws a platform exception on User and a std::runtime_error on User + 1, and counts User + 2.
// The test posts all three and expects the third to be handled after both throws.
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) throw platform::NilObjectException(QStringLiteral("nothing there"), 7);
        if (e->type() == QEvent::User + 1) throw std::runtime_error("plain failure");
        if (e->type() == QEvent::User + 2) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

TEST(UnhandledExceptions, AreLoggedAndTheApplicationKeepsRunning)
{
    ASSERT_NE(qobject_cast<platform::Application*>(QCoreApplication::instance()), nullptr);
    testenv::recorded().clear();
    Thrower target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 2)));
    QCoreApplication::processEvents();
    // A count of one proves the event queued behind two throwing events was still delivered.
    EXPECT_EQ(target.handled, 1);
    ASSERT_EQ(testenv::recorded().logLines.size(), 2);
    // Each caught exception adds exactly one line. The platform exception is logged at warning
    // level with its message.
    EXPECT_TRUE(testenv::recorded().logLines[0].startsWith(QStringLiteral("(Warning) ")));
    EXPECT_TRUE(testenv::recorded().logLines[0].contains(QStringLiteral("nothing there")));
    EXPECT_TRUE(testenv::recorded().logLines[1].contains(QStringLiteral("plain failure")));
}

TEST(SystemLogLines, ControlCharactersNeverReachTheLogRaw)
{
    // Each control character becomes \x and two hex digits: newline becomes \x0a, escape \x1b and
    // tab \x09. Printable text such as "[31m" stays as it is.
    EXPECT_EQ(platform::SystemLog::escaped(QStringLiteral("a\nb\x1b[31mc\td")), QStringLiteral("a\\x0ab\\x1b[31mc\\x09d"));
    testenv::recorded().clear();
    platform::SystemLog::write(platform::SystemLog::kWarning, QStringLiteral("(Warning) name\nforged line"));
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    // A newline in a message cannot start a forged second log line, because exactly one line is
    // recorded.
    EXPECT_FALSE(testenv::recorded().logLines[0].contains(QLatin1Char('\n')));
}

} // namespace
