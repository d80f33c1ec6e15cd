#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Writes a picture as PNG with Qt's PNG writer.
class PngWriter {
public:
    // Writes picture to path through a temporary file beside it, with the writer's quality argument
    // at 100, the top of its scale. No resolution is set here: the picture's own dots per metre go
    // into the file as they are. False, with an existing file left as it was, on any failure.
    static bool write(const QImage& picture, const QString& path);
};

} // namespace platform
