/*
 * Works out where the magnifier draws its picture. Both offsets come first, so an empty picture or
 * view still returns them, with empty rectangles. Scale 1 clips the placed picture to the view;
 * scale 2 clips the covered half-size area to the picture.
 */
#include "canvas/MagnifierGeometry.h"

#include "platform/base/Numbers.h"

namespace {
// The picture's column (row) under a hover coordinate, as a real number of picture pixels.
double pictureCoordinate(int pictureSide, long long drawnSide, long long hover)
{
    if (drawnSide <= 0) return 0.0;
    // For example, a 2000-pixel-wide picture drawn 500 points wide, hovered at x = 100, gives
    // picture column 400.
    return static_cast<double>(pictureSide) / static_cast<double>(drawnSide) * static_cast<double>(hover);
}
} // namespace

MagnifierGeometry::Result MagnifierGeometry::compute(const Input& in)
{
    Result r;
    const double w = in.viewWidth;
    const double h = in.viewHeight;
    // With a 200-point-wide view, ox = 100 − 400 = −300, so column 400 lands at the view's centre.
    r.ox = static_cast<int>(platform::Numbers::truncate(w / 2.0 - pictureCoordinate(in.pictureWidth, in.drawnWidth, in.hoverX)));
    r.oy = static_cast<int>(platform::Numbers::truncate(h / 2.0 - pictureCoordinate(in.pictureHeight, in.drawnHeight, in.hoverY)));
    if (in.pictureWidth <= 0 || in.pictureHeight <= 0 || in.viewWidth <= 0 || in.viewHeight <= 0) return r;

    const QRectF picture(0, 0, in.pictureWidth, in.pictureHeight);
    if (!in.doubled) {
        const QRectF placed(r.ox, r.oy, in.pictureWidth, in.pictureHeight);
        const QRectF shown = placed.intersected(QRectF(0, 0, w, h));
        if (shown.isEmpty()) return r;
        r.target = shown;
        // The shown part is moved back by the offsets to give the same area in picture pixels.
        r.source = shown.translated(-r.ox, -r.oy);
        return r;
    }
    // Scale 2: the view covers half its size of the picture, from (w / 4 - ox, h / 4 - oy).
    const QRectF covered(w / 4.0 - r.ox, h / 4.0 - r.oy, w / 2.0, h / 2.0);
    const QRectF shown = covered.intersected(picture);
    if (shown.isEmpty()) return r;
    r.source = shown;
    // The shown part's offset inside the covered area is doubled; a covered area starting at x =
    // −10 and clipped to 0 is drawn from view x = 20.
    r.target = QRectF((shown.x() - covered.x()) * 2.0, (shown.y() - covered.y()) * 2.0, shown.width() * 2.0,
                      shown.height() * 2.0);
    return r;
}
