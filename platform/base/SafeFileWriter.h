#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// Writes a file safely: the content goes to a temporary file on the target's own file system, and
// only commit() puts it in place with one rename. Until then an existing target stays as it was,
// and a temporary file that is not committed is removed (discard() or the destructor).
//
// Where the file system allows it the temporary file is created unnamed (O_TMPFILE): it has no
// name in any folder until commit() links it in, so a process killed midway leaves nothing behind.
// Elsewhere it is a hidden file beside the target (".NAME.pikselora-XXXXXX"), removed on every
// failure the process survives. One left by a save that was killed is removed when the next save
// into that folder opens: the writer holds an exclusive lock (flock) on its temporary file for as
// long as it is open, and only a regular file of this user, named exactly so and locked by nobody,
// is taken for abandoned.
//
// Use: open(); write the content through write() / writeAt() (or, for an encoder that can only
// open a file by name, through temporaryPath()); then commit() when the encoder succeeded, else
// discard(). Writes through the writer go to the file at once; the first one that fails is kept
// (failed()), every later one fails without touching the file, commit() refuses the file, and
// errorText() gives the system's reason ("No space left on device").
class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString& targetPath);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Removes the abandoned temporary files of the target's folder, then creates a new, empty
    // temporary file for the target. False when the folder does not exist or cannot be written.
    bool open();

    // A path by which this process opens the temporary file while it is open, else "". For an
    // unnamed file it is the process's own descriptor path (/proc/self/fd/N).
    QString temporaryPath() const;
    // Whether the open temporary file is unnamed.
    bool temporaryIsUnnamed() const;
    // The file that commit() replaces. A target that is a symbolic link is followed to the end of
    // its chain, also when the last link is dangling, so that the links stay and the file they
    // point at is written.
    QString targetPath() const;

    // Writes size bytes at the write position (0 after open()) and moves it past them.
    bool write(const void* data, qint64 size);
    // Writes size bytes at offset; the write position is not moved.
    bool writeAt(qint64 offset, const void* data, qint64 size);
    // Reads up to size bytes at offset: the number read (less at the end of the file), -1 on failure.
    qint64 readAt(qint64 offset, void* data, qint64 size);
    // The temporary file's size in bytes, -1 when none is open.
    qint64 size() const;
    // Cuts the file to size bytes (or extends it with zeros) and puts the write position there.
    bool resize(qint64 size);
    // Whether a write, read or resize of the open temporary file has failed.
    bool failed() const;

    // Flushes the temporary file to disk, gives it the target's permissions (those of an existing
    // target, else the usual ones for a new file) and renames it over the target (an unnamed file
    // is first linked in under a hidden name). False, with the temporary file removed and the
    // target untouched, when a write failed before or any step fails now.
    bool commit();
    // Removes the temporary file; the target is not touched.
    void discard();

    // Why the last open(), write or commit() failed.
    QString errorText() const;

    // Test seam: whether unnamed temporary files are used where the file system offers them (the
    // default), or never.
    static void setUnnamedTemporaryFilesAllowed(bool allowed);

    // Test seam: a file system with room for only `bytes` bytes in any one temporary file. A write
    // through the writer that would reach beyond writes what fits and fails with ENOSPC, as on a
    // full disk; -1 (the default) takes the limit away. (Writes by temporaryPath() are not held.)
    static void setSpaceForTesting(qint64 bytes);
    // Test seam: every byte that writers handed to write() / writeAt() since the last
    // setSpaceForTesting(), whether it reached the file or not: how far an encoder went on after a
    // write failed.
    static qint64 bytesOfferedForTesting();

private:
    bool openUnnamed(const QString& folder);
    bool openNamed(const QString& folder, const QString& fileName);
    bool linkIn(QByteArray* linkedName);
    bool fail(const QString& what, int err);
    void closeDescriptor();

    QString target_;
    QString temporary_;
    int fd_ = -1;              // the temporary file, locked while open
    bool unnamed_ = false;     // fd_ has no name in any folder
    qint64 position_ = 0;      // where write() goes next
    bool failed_ = false;
    QString error_;
};

} // namespace platform
