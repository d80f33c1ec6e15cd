#include "platform/imaging/PictureView.h"

#include <QStringList>

#include <new>

namespace platform {

namespace {

// The view's cleanup: the last view of a picture lets go of the picture's pixels.
void releasePicture(void* info)
{
    delete static_cast<QImage*>(info);
}

// A view of picture's pixels from byte offset on, width × height pixels, rows as far apart as the
// picture's. The view holds a shallow copy of picture, so that the pixels stay alive with it.
QImage viewAt(const QImage& picture, qsizetype offset, int width, int height)
{
    auto* keeper = new (std::nothrow) QImage(picture);
    if (!keeper) return QImage();
    // (Built on writable bits, so that the attachments can be set without Qt copying the pixels
    // first, as it does for a view on read-only bits.)
    uchar* bits = const_cast<uchar*>(keeper->constBits()) + offset;
    QImage view(bits, width, height, picture.bytesPerLine(), picture.format(), releasePicture, keeper);
    if (view.isNull()) {
        delete keeper;
        return QImage();
    }
    return view;
}

} // namespace

void PictureView::copyAttachments(const QImage& from, QImage& to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
    to.setDevicePixelRatio(from.devicePixelRatio());
    const QStringList keys = from.textKeys();
    for (const QString& key : keys) to.setText(key, from.text(key));
    to.setColorSpace(from.colorSpace());
    if (from.colorCount() > 0) to.setColorTable(from.colorTable());
}

QImage PictureView::of(const QImage& picture, const QRect& area)
{
    if (picture.isNull() || area.isEmpty() || !picture.rect().contains(area)) return QImage();
    const qint64 bitOffset = static_cast<qint64>(area.x()) * picture.depth();
    if (bitOffset % 8 != 0) return QImage();
    const qsizetype offset = static_cast<qsizetype>(area.y()) * picture.bytesPerLine() + bitOffset / 8;
    QImage view = viewAt(picture, offset, area.width(), area.height());
    if (!view.isNull()) copyAttachments(picture, view);
    return view;
}

QImage PictureView::rows(const QImage& picture, int first, int count)
{
    return of(picture, QRect(0, first, picture.width(), count));
}

QImage PictureView::bare(const QImage& picture)
{
    if (picture.isNull() || picture.colorCount() > 0) return QImage();
    QImage view = viewAt(picture, 0, picture.width(), picture.height());
    if (view.isNull()) return view;
    view.setDotsPerMeterX(picture.dotsPerMeterX());
    view.setDotsPerMeterY(picture.dotsPerMeterY());
    return view;
}

QImage PictureView::withColorSpace(const QImage& picture, const QColorSpace& space)
{
    QImage view = of(picture, picture.rect());
    if (!view.isNull()) view.setColorSpace(space);
    return view;
}

} // namespace platform
