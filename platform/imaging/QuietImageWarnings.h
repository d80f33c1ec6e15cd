#pragma once

#include <QtGlobal>

namespace platform {

// Keeps the image libraries' warnings off the console. A truncated JPEG ("Premature end of JPEG
// file"), a TIFF with private tags or a damaged metadata block is still read; what the libraries
// say about it is no failure and no concern of the user.
//
// Each library is silenced through its own handlers, never by touching the process's standard
// error, so that other threads' output and the application's own messages are never lost:
// - exiv2: its log is muted (only this application's readers and writers use it);
// - libtiff: warnings are dropped for the whole process; errors are dropped on a thread while an
//   object of this class lives on it (a failed read is reported by the reader's result) and
//   printed as libtiff would otherwise;
// - Qt's image plug-ins report through Qt's messages: debug, info and warning messages of the
//   image categories ("qt.gui.imageio*", "qt.imageformats*", "kf.imageformats*") are always
//   dropped, and every debug, info and warning message raised on a thread while an object of
//   this class lives on it (the plug-ins' uncategorised ones, libjpeg's through Qt's JPEG plug-in)
//   as well. Critical and fatal messages, and everything other threads say, reach whoever
//   handled them before;
// - GraphicsMagick has handlers of its own (see GraphicsMagick);
// - libpng's errors are printed by libpng's default handler, which Qt's PNG plug-in leaves in
//   place and which no caller can replace: those lines are accepted rather than muting the
//   process.
// Objects live around a decode; they may nest.
class QuietImageWarnings {
public:
    static void installProcessWide();

    QuietImageWarnings();
    ~QuietImageWarnings();
    QuietImageWarnings(const QuietImageWarnings&) = delete;
    QuietImageWarnings& operator=(const QuietImageWarnings&) = delete;
};

} // namespace platform
