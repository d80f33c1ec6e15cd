/*
 * Catches every exception that leaves event delivery, turns it into text, and hands that text
 * either to a recorder set by tests or to the system log. notify wraps the normal delivery,
 * describe picks the text by exception type, and reportUnhandled routes it.
 */
#include "platform/shell/Application.h"

#include "platform/base/Exceptions.h"
#include "platform/base/SystemLog.h"

namespace platform {

namespace {
std::function<void(const QString&)>& recorderSlot()
{
    // A function-local static, built on first use and shared by the whole process.
    static std::function<void(const QString&)> recorder;
    return recorder;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

QString Application::describe(const std::exception_ptr& error)
{
    try {
        // The handlers are tried in order, so the framework's own types are matched before the
        // std::exception handler.
        std::rethrow_exception(error);
    } catch (const RuntimeException& e) {
        return QStringLiteral("%1 (error %2)").arg(e.message()).arg(e.errorNumber());
    } catch (const GMErrorException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void Application::reportUnhandled(const std::exception_ptr& error)
{
    const QString text = describe(error);
    // An empty function means no recorder is set, and the log is used instead.
    if (recorderSlot()) {
        recorderSlot()(text);
        return;
    }
    SystemLog::write(SystemLog::kWarning, QStringLiteral("(Warning) Unhandled exception: ") + text);
}

void Application::setUnhandledRecorder(std::function<void(const QString&)> recorder)
{
    recorderSlot() = std::move(recorder);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandled(std::current_exception());
        // Returning false reports the event as not handled; the event loop carries on.
        return false;
    }
}

} // namespace platform
