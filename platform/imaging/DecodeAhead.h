#pragma once

#include "platform/imaging/ImageDecoder.h"

#include <QFuture>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// A decode begun before anyone asks for it: the program starts decoding the file it was opened
// with while it builds its first window, and the import that follows takes the finished decode
// instead of decoding the file again.
class DecodeAhead {
public:
    // Runs on the decoding thread once the decode is done, before anyone takes it.
    using Then = std::function<void(const DecodedImage&)>;

    // Starts decoding path (as ImageDecoder::decode(path, displaySize) does) as a job of the
    // worker pool, then runs then (if given) with the result there. A decode ahead that nobody took
    // is dropped.
    static void start(const QString& path, const QSize& displaySize, Then then = {});
    // The decode ahead, when it serves ImageDecoder::decode(path, displaySize): the same file,
    // unchanged since the decode began, and either whole or reduced to a picture that still covers
    // the picture fitted into displaySize. Waits for it to finish and hands it over once; what the
    // decode threw is thrown here. Empty otherwise: the decode ahead is then dropped, unless it is
    // of another file and still under way (its own window waits for it; nothing waits here).
    static std::optional<DecodedImage> take(const QString& path, const QSize& displaySize);
    // Whether a decode ahead of path was started and not yet taken or dropped.
    static bool isPendingFor(const QString& path);
    // Whether path is a file that can be decoded ahead before the application object exists: a
    // JPEG, or a PNG that PngDecoder decodes alone (see decodesAlone), which this program's own
    // readers decode without any of the framework's plug-ins.
    static bool decodesWithoutApplication(const QString& path);
    // Whether the decode ahead has finished (also when there is none).
    static bool finished();
    // The decode ahead's end, for a QFutureWatcher on the interface thread: a receiver that must
    // not wait for the decode (the start, before its event loop runs) takes it once it has ended.
    // A finished future when there is none.
    static QFuture<void> ended();

    // The program's start, before and after it makes the application object
    // (ApplicationStart::expect, made). A decode ahead begun in between uses only this program's own
    // readers; a file that needs the framework's (a damaged PNG, a CMYK or 12-bit JPEG) waits for
    // the application object before it is decoded with them. A PNG that states no resolution has a
    // new picture's default resolution, which depends on the screen: its picture waits for
    // applicationStarted() too and takes the default given there before it is handed on (to then,
    // or to take()), so that it is the picture a decode after the start gives. Without
    // expectApplication() (the default) nothing waits.
    static void expectApplication();
    // The application object exists; its new pictures have these dots per metre.
    static void applicationStarted(int defaultDotsPerMeterX, int defaultDotsPerMeterY);
    // Drops the decode ahead: one that no worker has begun never runs, one that runs is waited
    // for. Called before the program ends, so that no decode outlives the libraries it uses.
    static void discard();

    // Test seam: while held, a decode ahead waits before it begins until it is released (at most a
    // few minutes, and no longer than the program asks its jobs to stop), so that a test can look
    // at a start whose first file takes long to decode.
    static void holdDecodes(bool hold);
};

} // namespace platform
