#pragma once

#include <QtGlobal>

#include <cstdarg>

namespace platform {

// Keeps the image libraries' warnings off the console. A truncated JPEG ("Premature end of JPEG
// file"), a TIFF with private tags or a damaged metadata block is still read; what the libraries
// say about it is no failure and no concern of the user.
//
// installProcessWide() mutes exiv2's log and libtiff's warnings for the whole process. An object
// of this class additionally drops, while it lives, Qt's debug, info and warning messages (the
// image plug-ins report through them) and libtiff's error messages (a failed read is reported
// by the reader's result), and points the process's standard error at /dev/null: libpng's
// default handler, which Qt's PNG plug-in leaves in place, prints its errors there directly.
// Objects live only around a decode on the user-interface thread. They may nest; each restores
// what it found.
class QuietImageWarnings {
public:
    static void installProcessWide();

    QuietImageWarnings();
    ~QuietImageWarnings();
    QuietImageWarnings(const QuietImageWarnings&) = delete;
    QuietImageWarnings& operator=(const QuietImageWarnings&) = delete;

private:
    QtMessageHandler previousMessageHandler_;
    void (*previousTiffErrorHandler_)(const char*, const char*, va_list);
    int savedStandardError_;
};

} // namespace platform
