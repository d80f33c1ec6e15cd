#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Writes a picture as PNG with Qt's PNG writer.
class PngWriter {
public:
    // Writes picture to path through a temporary file beside it, losslessly with zlib's default
    // compression. No resolution is set here: the picture's own dots per metre go into the file as
    // they are. False, with an existing file left as it was, on any failure; then error (when
    // given) says what failed.
    static bool write(const QImage& picture, const QString& path, QString* error = nullptr);
};

} // namespace platform
