// The magnifier's placement of its picture: the hovered picture pixel at the view's centre at
// scale 1 and 2, the parts outside the picture left out, and a drawn side of 0.
#include "canvas/MagnifierGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(MagnifierGeometry, PutsTheHoveredPixelAtTheCentreAndClipsToThePicture)
{
    // ox and oy are where the picture's origin lands in the view; source is the part of the
    // picture that is taken and target is where it goes in the view.
    struct Case {
        const char* what;
        MagnifierGeometry::Input in;
        int ox, oy;
        QRectF source, target;
    };
    // A 400 x 300 picture drawn at 200 x 150 canvas points into a 300 x 300 view.
    const Case cases[] = {
        {"no hover: top-left pixel at the centre", {300, 300, 400, 300, 200, 150, 0, 0, false},
         150, 150, QRectF(0, 0, 150, 150), QRectF(150, 150, 150, 150)},
        {"hover in the middle", {300, 300, 400, 300, 200, 150, 100, 75, false},
         -50, 0, QRectF(50, 0, 300, 300), QRectF(0, 0, 300, 300)},
        {"hover on the right margin maps past the picture", {300, 300, 400, 300, 200, 150, 250, 75, false},
         -350, 0, QRectF(350, 0, 50, 300), QRectF(0, 0, 50, 300)},
        {"fractions truncate toward zero", {301, 301, 400, 300, 300, 300, 1, 1, false},
         149, 149, QRectF(0, 0, 152, 152), QRectF(149, 149, 152, 152)},
        {"scale 2, no hover", {300, 300, 400, 300, 200, 150, 0, 0, true},
         150, 150, QRectF(0, 0, 75, 75), QRectF(150, 150, 150, 150)},
        {"scale 2, middle", {300, 300, 400, 300, 200, 150, 100, 75, true},
         -50, 0, QRectF(125, 75, 150, 150), QRectF(0, 0, 300, 300)},
        {"scale 2, bottom-right corner", {300, 300, 400, 300, 200, 150, 200, 150, true},
         -250, -150, QRectF(325, 225, 75, 75), QRectF(0, 0, 150, 150)},
        {"drawn width 0: first column", {300, 300, 1, 4000, 0, 480, 0, 48, false},
         150, -250, QRectF(0, 250, 1, 300), QRectF(150, 0, 1, 300)},
        {"drawn size 0 both ways", {300, 300, 10, 10, 0, 0, 5, 5, true},
         150, 150, QRectF(0, 0, 10, 10), QRectF(150, 150, 20, 20)},
    };
    // Hover in the middle: (100, 75) on a picture drawn at half size is picture pixel (200, 150),
    // so ox = 150 - 200 = -50 and oy = 150 - 150 = 0; the view then covers picture x 50..350, and
    // y 0..300 fits the picture's full height.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Truncation case: a 301 view has centre 150, and hover 1 maps to 400 / 300 = 1.33, which
        // truncates to 1, so ox = 149.
        const MagnifierGeometry::Result r = MagnifierGeometry::compute(c.in);
        EXPECT_EQ(r.ox, c.ox);
        EXPECT_EQ(r.oy, c.oy);
        EXPECT_EQ(r.source, c.source);
        EXPECT_EQ(r.target, c.target);
    }
}

// A hover far to the right places the whole picture left of the view.
TEST(MagnifierGeometry, NothingShowsWhenThePictureLiesOutsideTheView)
{
    MagnifierGeometry::Input in{300, 300, 100, 100, 100, 100, 100, 100, false};
    in.hoverX = 100000;
    const MagnifierGeometry::Result r = MagnifierGeometry::compute(in);
    // Nothing overlaps, so both rectangles come out empty rather than clipped to negative sizes.
    EXPECT_TRUE(r.source.isEmpty());
    EXPECT_TRUE(r.target.isEmpty());
}

} // namespace
