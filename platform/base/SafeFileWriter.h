#pragma once

#include <QString>

namespace platform {

// Writes a file safely: the content goes to a temporary file in the target's own folder, and only
// commit() puts it in place with one rename. Until then an existing target stays as it was, and a
// temporary file that is not committed is removed (discard() or the destructor).
//
// Use: open(); let an encoder write temporaryPath() by name and check its own errors; then commit()
// when the encoder succeeded, else discard().
class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString& targetPath);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates a new, empty temporary file beside the target. False when the folder does not exist
    // or cannot be written.
    bool open();

    // The temporary file's path while it is open, else "".
    QString temporaryPath() const;
    // The file that commit() replaces. A target that is a symbolic link is followed, so that the
    // link stays and the file it points at is replaced.
    QString targetPath() const;

    // Flushes the temporary file to disk, gives it the target's permissions (those of an existing
    // target, else the usual ones for a new file) and renames it over the target. False, with the
    // temporary file removed and the target untouched, when any step fails.
    bool commit();
    // Removes the temporary file; the target is not touched.
    void discard();

    // Why the last open() or commit() failed.
    QString errorText() const;

private:
    QString target_;
    QString temporary_;
    QString error_;
};

} // namespace platform
