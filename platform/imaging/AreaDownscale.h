#pragma once

#include <QImage>
#include <QSize>

namespace platform {

// Qt's smooth scaling (area averaging in fixed point) of a picture with unassociated alpha
// (Format_ARGB32) to a smaller size in both directions, giving the same pixels as
// QImage::scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) but without the
// premultiplied copy of the whole picture that Qt makes first: each source row is premultiplied as
// it is read, and the rows are scaled in bands on the free workers. (Opaque and premultiplied
// pictures need no copy: Qt's own scaling is quicker for them.)
class AreaDownscale {
public:
    // The scaled picture (Format_ARGB32_Premultiplied, as Qt gives it), with the source's
    // resolution, offset, colour space and texts. Null when this scaling does not apply (another
    // format, a size not smaller in both directions, an empty picture) and the caller scales with
    // Qt, or when the memory cannot be had.
    static QImage scaled(const QImage& source, const QSize& size);
};

} // namespace platform
