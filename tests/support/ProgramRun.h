#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testenv {

// How a run of the real program ended.
struct ProgramOutcome {
    bool started = false;
    bool announcedReady = false;   // it printed "ready" once its start-up had finished
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;      // empty when errors were forwarded to the test's own
    qint64 peakKilobytes = -1;     // the process's peak resident memory once it was ready (VmHWM)
    QStringList libraries;         // the shared libraries it had mapped once it was ready (file names)
};

// The file names of the shared libraries a running process has mapped.
inline QStringList mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList names;
    if (!maps.open(QIODevice::ReadOnly)) return names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        if (slash < 0 || !line.contains(".so")) continue;
        const QString name = QString::fromLocal8Bit(line.mid(slash + 1));
        if (!names.contains(name)) names << name;
    }
    return names;
}

// The peak resident memory of a running process in kilobytes, or -1 when it cannot be read.
inline qint64 peakResidentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Runs the real program headless with configHome as its XDG config folder and arguments on its
// command line; once it says it is ready, ends the session the way a desktop does (SIGTERM) and
// waits for it to finish. Every wait ends as soon as its condition holds.
inline ProgramOutcome runProgramUntilReady(const QString& configHome, const QStringList& arguments = QStringList(),
                                           bool forwardErrors = true)
{
    ProgramOutcome outcome;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("HOME"), homeDir());
    env.insert(QStringLiteral("PIKSELORA_ANNOUNCE_READY"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    if (forwardErrors) program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PIKSELORA_BINARY), arguments);
    outcome.started = program.waitForStarted(10000 * timeScale());
    if (!outcome.started) return outcome;
    while (!outcome.standardOutput.contains("ready\n") && program.waitForReadyRead(60000 * timeScale()))
        outcome.standardOutput += program.readAllStandardOutput();
    outcome.announcedReady = outcome.standardOutput.contains("ready\n");
    outcome.peakKilobytes = peakResidentKilobytes(program.processId());
    outcome.libraries = mappedLibraries(program.processId());
    program.terminate();
    outcome.finished = program.waitForFinished(60000 * timeScale());
    if (!outcome.finished) {
        program.kill();
        program.waitForFinished(10000);
        return outcome;
    }
    outcome.exitStatus = program.exitStatus();
    outcome.exitCode = program.exitCode();
    // Whatever it printed after "ready" (a sanitizer's report goes to standard output) is kept too.
    outcome.standardOutput += program.readAllStandardOutput();
    if (!forwardErrors) outcome.standardError = program.readAllStandardError();
    return outcome;
}

// The run started, said it was ready, and ended by itself with status 0 after the session ended.
// Call it inside ASSERT_NO_FATAL_FAILURE: a run that never started or never finished ends the test.
inline void expectEndedNormally(const ProgramOutcome& run)
{
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.announcedReady) << run.standardOutput.toStdString();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.standardOutput.toStdString() << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput.toStdString() << run.standardError.toStdString();
}

} // namespace testenv
