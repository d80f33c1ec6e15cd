#pragma once

#include <QColorSpace>
#include <QImage>
#include <QRect>

namespace platform {

// Pictures that share the pixels of another picture instead of copying them: a crop of a large
// picture, or a band of its rows for a writer that converts a few rows at a time, costs no pixel
// memory of its own.
//
// A view keeps the pixels of the picture it was made from alive for as long as the view (or any
// copy of it) lives, whatever happens to the picture itself afterwards: a picture that is changed
// later gets pixels of its own, as with any shared QImage. A view's pixels are for reading only:
// the view does not copy them when it is written to, so writing would change the picture's pixels
// in place.
class PictureView {
public:
    // The part of picture inside area (picture pixels), with the picture's resolution, offset,
    // device pixel ratio, texts, colour space and colour table: what picture.copy(area) gives,
    // without copying a pixel. Null when picture is null, area is empty or not wholly inside the
    // picture, or (pictures of less than 8 bits per pixel) area does not start on a whole byte.
    static QImage of(const QImage& picture, const QRect& area);

    // count whole rows of picture from row first (picture pixels), with the same attachments as
    // of(). Any pixel format. Null when the rows are not all inside the picture.
    static QImage rows(const QImage& picture, int first, int count);

    // The whole picture with its pixels and its resolution alone: no texts, colour space, offset
    // or colour table (for a writer that would otherwise put those into the file too). Null for a
    // null picture and for indexed pictures, whose pixels mean nothing without their colours.
    static QImage bare(const QImage& picture);

    // Gives to the resolution, offset, device pixel ratio, texts, colour space and colour table of
    // from: what Qt's own conversions carry over to a new picture.
    static void copyAttachments(const QImage& from, QImage& to);
    // The whole picture tagged with space, its pixels unchanged and shared.
    static QImage withColorSpace(const QImage& picture, const QColorSpace& space);
};

} // namespace platform
