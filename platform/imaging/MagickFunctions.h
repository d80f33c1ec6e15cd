#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

namespace platform {

// What the program asks of GraphicsMagick, as the functions of the module that links it
// (libpikselora_magick.so, see MagickModule). GraphicsMagick and the thirty-odd libraries it brings
// are loaded only when the module is: not at exec, before the first window, but on a worker while
// the window is built, or when a user first needs them. No function throws; each reports a
// GraphicsMagick error as text.
struct MagickFunctions {
    // Initialises GraphicsMagick once (any thread, any number of times), without its own signal
    // handlers, its console output silenced and its pixel limit at PictureSizeLimit::kMaxPixels.
    void (*initialize)();
    // GraphicsMagick's reads and operations stop, failing, when requested() answers true on their
    // thread (GraphicsMagick::stopWhen).
    void (*stopWhen)(bool (*requested)());
    // The most pixels an image may have in GraphicsMagick from now on.
    void (*limitPixels)(qint64 pixels);
    // GraphicsMagick's limit on its own threads, read and set.
    qint64 (*threadLimit)();
    void (*setThreadLimit)(qint64 threads);
    // The picture sharpened (radius, sigma as GraphicsMagick takes them), in the picture's 32-bit
    // format; with limitThisThread the calling thread's own thread limit is set to one first. Null,
    // with the library's message in error, when GraphicsMagick fails.
    QImage (*sharpen)(const QImage& picture, double radius, double sigma, bool limitThisThread, QString* error);
    // Image 0 of a TIFF as GraphicsMagick reads it (RGB, 8 bits, as stored; its orientation tag in
    // orientation), reading no more than maxPixels pixels; the limit goes back to
    // PictureSizeLimit::kMaxPixels after the read. Null when the read fails.
    QImage (*readTiff)(const QString& path, qint64 maxPixels, int* orientation);
    // The picture encoded as a GIF; empty, with the reason in error, when it cannot be encoded.
    QByteArray (*encodeGif)(const QImage& picture, QString* error);
};

} // namespace platform
