#pragma once

#include <QByteArray>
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
// The file is parsed once and its texts kept in memory; it is parsed again only when it has changed
// on disk since (another program, or a test, replaced it). A file far larger than any this program
// writes (over kLargestFileBytes) is not parsed at all: one system-log line says so, every key reads
// as missing, and the file is left as it is for the rest of the run; the values written meanwhile
// are kept in memory only. A path that names something other than a regular file (a FIFO, a
// device, a folder) is treated the same way and never opened. A file that cannot be read (its
// permissions) gives the defaults too, with one system-log line until it changes.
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
    // The largest file that is read. The program's own file holds 21 short texts (a few hundred
    // bytes, a few kilobytes with a deep folder path); a megabyte is no file of its making.
    static constexpr qint64 kLargestFileBytes = 1LL << 20;

    // The one store of the process (its signals and its idle timer).
    static PreferenceStore& instance();

    // The text stored under key; "" when the key is missing or holds a value that is not plain text.
    static QString readText(const QString& key);
    // Stores value under key; it reaches the disk at the next flush.
    static void writeText(const QString& key, const QString& value);

    // Whether the file was set aside for this run because it is too large to be ours or is not a
    // regular file.
    static bool fileIgnored();
    // How many times the file has been parsed in this process (for tests and diagnostics).
    static int parseCount();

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
    // Parses the file into loaded_ unless it is unchanged on disk since it was last parsed or written.
    void refresh();
    // The identity of the file on disk now: size, change time and inode ("" when it is missing);
    // regular tells whether it is a regular file (not a FIFO, device or folder).
    static QByteArray fileStamp(const QString& path, qint64* size = nullptr, bool* regular = nullptr);

    QTimer idle_;
    // Written but not yet on disk, by key.
    QMap<QString, QString> pending_;
    // The plain-text values of the file as last parsed or written.
    QMap<QString, QString> loaded_;
    // The file that loaded_ came from, and its stamp then; a different stamp means it must be parsed again.
    QString loadedPath_;
    QByteArray loadedStamp_;
    bool loadedOnce_ = false;
    bool ignored_ = false;
    int parses_ = 0;
    QPointer<QCoreApplication> watched_;
};

} // namespace platform
