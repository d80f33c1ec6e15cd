#pragma once

#include <QRectF>

// Where the magnifier draws its picture: the picture pixel under the image canvas's hover point at
// the centre of the view, at scale 1 or 2. "View points" are the magnifier canvas's coordinates;
// "picture pixels" those of the picture; "canvas points" those of the image canvas.
class MagnifierGeometry {
public:
    struct Input {
        int viewWidth = 0;
        int viewHeight = 0;
        int pictureWidth = 0;
        int pictureHeight = 0;
        // The size at which the image canvas draws the picture (its width and height less its
        // empty strips), canvas points.
        long long drawnWidth = 0;
        long long drawnHeight = 0;
        // The image canvas's last hover point, canvas points.
        long long hoverX = 0;
        long long hoverY = 0;
        bool doubled = false;
    };

    struct Result {
        // Where the picture's top-left pixel lies at scale 1 (view points): the offsets that put
        // the hovered pixel at the centre.
        int ox = 0;
        int oy = 0;
        // The part of the picture that shows (picture pixels) and where it goes (view points).
        // Both empty when nothing of the picture falls into the view.
        QRectF source;
        QRectF target;
    };

    // At scale 1 the picture lies at (ox, oy). At scale 2 the source's top-left corner is
    // (viewWidth / 4 - ox, viewHeight / 4 - oy) and it is drawn from the view's origin at twice its
    // size, so the hovered pixel again comes to the centre. Parts of the source outside the picture
    // have nothing to show and are left out. A drawn side of 0 (a picture thinner than a canvas
    // point) maps the hover point to the picture's first column or row.
    static Result compute(const Input& in);
};
