#pragma once

#include <QImage>
#include <QSize>

namespace platform {

// Qt's smooth scaling (area averaging in fixed point) of a picture with unassociated alpha
// (Format_ARGB32), or of a grey, 16-bit grey or indexed one, to a smaller size in both directions,
// giving the same pixels as QImage::scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
// but without the 32-bit copy of the whole picture that Qt makes first: each source row is
// premultiplied or converted as it is read, and the rows are scaled in bands on the free workers.
// (32-bit opaque and premultiplied pictures need no copy: Qt's own scaling is quicker for them.)
class AreaDownscale {
public:
    // The scaled picture (Format_ARGB32_Premultiplied, or Format_RGB32 for an opaque grey or
    // indexed source, as Qt gives them), with the source's
    // resolution, offset, colour space and texts. Null when this scaling does not apply (another
    // format, a size not smaller in both directions, an empty picture) and the caller scales with
    // Qt, or when the memory cannot be had.
    static QImage scaled(const QImage& source, const QSize& size);
};

} // namespace platform
