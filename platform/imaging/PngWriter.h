#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Writes a picture as PNG with Qt's PNG writer.
class PngWriter {
public:
    // What the file says about its resolution.
    enum class Resolution {
        Picture,  // the picture's own dots per metre, as they are (a pHYs chunk)
        None,     // nothing: the file has no pHYs chunk, and readers use their own default
    };

    // Writes picture to path through a temporary file beside it, losslessly with zlib's default
    // compression. False, with an existing file left as it was, on any failure; then error (when
    // given) says what failed.
    static bool write(const QImage& picture, const QString& path, Resolution resolution = Resolution::Picture,
                      QString* error = nullptr);
};

} // namespace platform
