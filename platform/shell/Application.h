#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace platform {

// The application object of the framework. Every event is delivered inside one unhandled-exception
// handler: an exception that no handler caught is logged and the application keeps running.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Reports an exception that escaped every handler: a system-log line, or the test seam.
    static void reportUnhandled(const std::exception_ptr& error);
    // Test seam: receives the text of each unhandled exception instead of the log.
    static void setUnhandledRecorder(std::function<void(const QString&)> recorder);
    static QString describe(const std::exception_ptr& error);
};

} // namespace platform
