#pragma once

#include <QImage>

namespace Magick {
class Image;
}

namespace platform {

// GraphicsMagick (Magick++) for the whole process: initialised once, its console output silenced,
// and pictures passed to and from it. The conversions throw Magick::Exception on a library error.
class GraphicsMagick {
public:
    // Safe to call from every user, any number of times. GraphicsMagick is initialised without its
    // own signal handlers.
    static void initialize();
    // From now on a read or an operation of GraphicsMagick stops at its next rows, failing, when
    // requested() answers true on its thread (the program's JobStop).
    static void stopWhen(bool (*requested)());
    // Whether the calling thread's work is asked to stop now (see stopWhen).
    static bool stopRequested();
    // The most pixels an image may have in GraphicsMagick from now on; a larger one fails to read
    // before its pixels are allocated. initialize() sets PictureSizeLimit's fixed ceiling.
    static void limitPixels(qint64 pixels);

    // The picture as an 8-bit Magick image; it has a matte (alpha) channel when the picture has one.
    static Magick::Image imageFromPicture(const QImage& picture);

    // The image's pixels as Format_ARGB32 when it has a matte channel, else Format_RGB32. Images in
    // another colour space (CMYK, grey) are first turned into RGB.
    static QImage pictureFromImage(Magick::Image& image);
};

} // namespace platform
