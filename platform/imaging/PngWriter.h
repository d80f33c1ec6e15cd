#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

// Writes a picture as PNG: a 32-bit picture (every crop) through PngRowEncoder, on several cores,
// into the file Qt's PNG writer makes of it; any other with Qt's writer.
class PngWriter {
public:
    // What the file says about its resolution.
    enum class Resolution {
        Picture,  // the picture's own dots per metre, as they are (a pHYs chunk)
        None,     // nothing: the file has no pHYs chunk, and readers use their own default
    };

    // Writes picture to path through a temporary file beside it, losslessly with zlib's default
    // compression, the encoded bytes going to the file as they are made. iccProfile, when it is an
    // RGB or (for a grey picture) grey ICC profile, describes the pixels in an iCCP chunk; else the
    // file has no colour profile (the picture's own colour space is not written either). False,
    // with an existing file left as it was, on any failure; then error (when given) says what
    // failed. A write that fails stops the encoder at once.
    static bool write(const QImage& picture, const QString& path, Resolution resolution = Resolution::Picture,
                      QString* error = nullptr, const QByteArray& iccProfile = QByteArray());
};

} // namespace platform
