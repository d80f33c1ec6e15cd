#pragma once

#include "support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace testenv {

// Runs a process on the test's display (Qt's xcb platform), with config as its XDG config folder,
// and ends it with the object.
class OnDisplay {
public:
    OnDisplay(const QString& display, const QString& config)
    {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env_.insert(QStringLiteral("DISPLAY"), display);
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env_.insert(QStringLiteral("XDG_CACHE_HOME"), config + QStringLiteral("/cache"));
        env_.insert(QStringLiteral("HOME"), testenv::homeDir());
        env_.insert(QStringLiteral("PIKSELORA_ANNOUNCE_READY"), QStringLiteral("1"));
        process_.setProcessEnvironment(env_);
    }
    ~OnDisplay()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(60000)) process_.kill();
    }
    OnDisplay(const OnDisplay&) = delete;
    OnDisplay& operator=(const OnDisplay&) = delete;
    QProcess& process() { return process_; }
    // Sets one more variable of the process's environment (before it starts).
    void setEnvironmentValue(const QString& name, const QString& value)
    {
        env_.insert(name, value);
        process_.setProcessEnvironment(env_);
    }
    void removeEnvironmentValue(const QString& name)
    {
        env_.remove(name);
        process_.setProcessEnvironment(env_);
    }

private:
    QProcessEnvironment env_;
    QProcess process_;
};

} // namespace testenv
