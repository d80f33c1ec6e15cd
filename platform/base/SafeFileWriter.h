#pragma once

#include <QString>

namespace platform {

// Writes a file safely: the content goes to a temporary file on the target's own file system, and
// only commit() puts it in place with one rename. Until then an existing target stays as it was,
// and a temporary file that is not committed is removed (discard() or the destructor).
//
// Where the file system allows it the temporary file is created unnamed (O_TMPFILE): it has no
// name in any folder until commit() links it in, so a process killed midway leaves nothing behind.
// Elsewhere it is a hidden file beside the target, removed on every failure the process survives.
//
// Use: open(); let an encoder write temporaryPath() by name and check its own errors; then commit()
// when the encoder succeeded, else discard().
class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString& targetPath);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates a new, empty temporary file for the target. False when the folder does not exist or
    // cannot be written.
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

    // Flushes the temporary file to disk, gives it the target's permissions (those of an existing
    // target, else the usual ones for a new file) and renames it over the target (an unnamed file
    // is first linked in under a hidden name). False, with the temporary file removed and the
    // target untouched, when any step fails.
    bool commit();
    // Removes the temporary file; the target is not touched.
    void discard();

    // Why the last open() or commit() failed.
    QString errorText() const;

    // Test seam: whether unnamed temporary files are used where the file system offers them (the
    // default), or never.
    static void setUnnamedTemporaryFilesAllowed(bool allowed);

private:
    bool openUnnamed(const QString& folder);
    bool openNamed(const QString& folder, const QString& fileName);
    bool linkIn(QByteArray* linkedName);

    QString target_;
    QString temporary_;
    int unnamedFd_ = -1;  // the unnamed temporary file's descriptor, -1 for a named one
    QString error_;
};

} // namespace platform
