#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Decodes the common JPEG files (8-bit grey or YCbCr, baseline or progressive) with libjpeg-turbo
// straight into a Format_RGB32 picture, reading the whole file with one read and many rows per
// call: noticeably faster than going through Qt's plug-in for large photographs. A read error is a
// failed decode, never a crash; a picture larger than PictureSizeLimit allows is refused (Failed)
// before its pixels are allocated. A large picture
// gets memory of its own, whose pages a helper thread maps in while libjpeg
// decodes; it is still an ordinary QImage to its users. The picture is as stored: orientation is
// not applied. libjpeg's warnings (a truncated file) are no failure; the rows it could not decode
// come out grey, as with any libjpeg reader.
class JpegDecoder {
public:
    enum class Outcome {
        Decoded,       // picture holds the image
        NotHandled,    // not a JPEG this decoder takes (CMYK, 12-bit, not a JPEG): try another reader
        Failed,        // a JPEG that libjpeg could not decode
    };

    // scaleDenominator 2, 4 or 8 decodes the picture reduced by that factor while decoding (libjpeg
    // skips most of the work for the pixels it leaves out; each side is rounded up); 1 gives the
    // whole picture.
    static Outcome decode(const QString& path, QImage* picture, int scaleDenominator = 1);
};

} // namespace platform
