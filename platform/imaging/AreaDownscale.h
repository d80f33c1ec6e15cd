#pragma once

#include <QImage>
#include <QSize>

namespace platform {

// Qt's smooth scaling of a 32-bit picture to a smaller size in both directions (area averaging in
// fixed point), giving the same pixels as QImage::scaled(size, Qt::IgnoreAspectRatio,
// Qt::SmoothTransformation), but made in bands on the free workers and, for a picture with
// unassociated alpha, without the premultiplied copy of the whole picture that Qt makes first:
// each source pixel is premultiplied as it is read, once.
class AreaDownscale {
public:
    // The scaled picture: Format_RGB32 from Format_RGB32, Format_ARGB32_Premultiplied from
    // Format_ARGB32 and Format_ARGB32_Premultiplied, with the source's resolution, offset, colour
    // space and texts. Null when this scaling does not apply (another format, a size not smaller
    // in both directions, an empty picture) and the caller scales with Qt, or when the memory
    // cannot be had.
    static QImage scaled(const QImage& source, const QSize& size);
};

} // namespace platform
