#pragma once

#include <QMap>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace platform {

// The application's per-user preferences: text values under text keys, kept as an INI file in the
// user's XDG config folder (Pikselora/Pikselora.ini).
//
// Writes are kept in memory and reach the disk together: on a short idle timer that every write
// restarts, and whenever flush() is called (the quit sequence does). A read sees the writes that
// have not reached the disk yet. A flush that fails is written to the system log; the values stay
// pending and are tried again by the next flush.
//
// Used on the user-interface thread only.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    // How long the store waits after the last write before it writes to disk.
    static constexpr int kIdleFlushMs = 500;

    // The one store of the process (its signals and its idle timer).
    static PreferenceStore& instance();

    // The text stored under key; "" when the key is missing or holds a value that is not plain text.
    static QString readText(const QString& key);
    // Stores value under key; it reaches the disk at the next flush.
    static void writeText(const QString& key, const QString& value);

    // Writes the pending values to disk now. True when there was nothing to write or the write
    // succeeded; false (after a system-log line) when the file could not be written.
    static bool flush();
    static bool hasPendingWrites();

    // The file behind the store (for tests and diagnostics).
    static QString filePath();
    // Test seam: use this file instead of the one in the config folder ("" restores the default).
    // Pending values are flushed to the file they were written for before the store switches.
    static void setFilePathOverride(const QString& path);

    // The idle timer (single-shot, restarted by every write), for tests that drive it.
    QTimer& idleTimer() { return idle_; }

Q_SIGNALS:
    // After every attempt to write pending values to disk, with its outcome.
    void flushed(bool ok);

private:
    PreferenceStore();
    bool flushPending();
    void watchApplication();

    QTimer idle_;
    // Written but not yet on disk, by key.
    QMap<QString, QString> pending_;
    QPointer<QCoreApplication> watched_;
};

} // namespace platform
