// Views that share a picture's pixels: what they show, what they carry, and that they stay valid
// whatever happens to the picture afterwards.
#include "platform/imaging/PictureView.h"
#include "support/TestEnvironment.h"

#include <QColorSpace>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using platform::PictureView;

namespace {

// Every pixel tells where it is: red is x, green is y.
QImage placePicture(int w, int h, QImage::Format format)
{
    // Pixels are set in ARGB32 and only then converted, so every format starts from the same
    // position-coded picture; pixel (12,12), for example, is qRgba(12, 12, 77, 112) before
    // conversion.
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgba(x, y, 77, 100 + x % 100));
    QImage converted = picture.convertToFormat(format);
    // The attachments are set on the converted picture, so the view checks find them whatever the
    // conversion kept.
    converted.setText(QStringLiteral("Comment"), QStringLiteral("kept"));
    converted.setColorSpace(QColorSpace::SRgb);
    converted.setDotsPerMeterX(5000);
    converted.setDotsPerMeterY(6000);
    return converted;
}

TEST(PictureViewTest, AViewIsWhatACopyOfTheAreaWouldBeWithoutCopyingAPixel)
{
    struct Case {
        const char* name;
        QImage::Format format;
        QRect area;
    };
    // The areas cover an inner rectangle, one reaching both far edges (40+20=60, 20+20=40), a
    // single corner pixel, and a Mono area starting at x=8, which is a whole byte.
    const Case cases[] = {
        {"RGB32 inside", QImage::Format_RGB32, QRect(3, 5, 17, 9)},
        {"ARGB32 up to the right and bottom edges", QImage::Format_ARGB32, QRect(40, 20, 20, 20)},
        {"premultiplied ARGB32, one pixel", QImage::Format_ARGB32_Premultiplied, QRect(59, 39, 1, 1)},
        {"grey", QImage::Format_Grayscale8, QRect(1, 1, 31, 7)},
        {"indexed", QImage::Format_Indexed8, QRect(2, 30, 11, 10)},
        {"3-byte RGB", QImage::Format_RGB888, QRect(7, 0, 53, 40)},
        {"1 bit from a whole byte", QImage::Format_Mono, QRect(8, 2, 13, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = placePicture(60, 40, c.format);
        const QImage view = PictureView::of(picture, c.area);
        ASSERT_FALSE(view.isNull());
        const QImage copy = picture.copy(c.area);
        ASSERT_EQ(view.size(), copy.size());
        EXPECT_EQ(view.format(), picture.format());
        // The view's first row must be the picture's own memory: row area.y plus area.x*depth/8
        // bytes, e.g. RGB32 at (3,5) is row 5 plus 12 bytes, Mono at x=8 is row 2 plus 1 byte.
        EXPECT_EQ(view.constScanLine(0), picture.constScanLine(c.area.y()) + c.area.x() * picture.depth() / 8)
            << "the picture's own pixels";
        // QImage::copy of the same area is the reference for every pixel.
        for (int y = 0; y < copy.height(); ++y)
            for (int x = 0; x < copy.width(); ++x) ASSERT_EQ(view.pixel(x, y), copy.pixel(x, y)) << x << "," << y;
        EXPECT_EQ(view.text(QStringLiteral("Comment")), QStringLiteral("kept"));
        EXPECT_EQ(view.colorSpace(), copy.colorSpace());
        EXPECT_EQ(view.dotsPerMeterX(), 5000);
        EXPECT_EQ(view.dotsPerMeterY(), 6000);
        // Compared with the copy's table, which is empty for the direct-colour formats and filled
        // for Indexed8 and Mono.
        EXPECT_EQ(view.colorTable(), copy.colorTable());
        // The address is checked again after every attachment has been read, so the view still
        // uses the picture's memory at the end.
        EXPECT_EQ(view.constScanLine(0), picture.constScanLine(c.area.y()) + c.area.x() * picture.depth() / 8)
            << "setting the attachments copied no pixel";
    }
}

TEST(PictureViewTest, AreasAViewCannotShowGiveNoView)
{
    const QImage picture = placePicture(60, 40, QImage::Format_RGB32);
    EXPECT_TRUE(PictureView::of(QImage(), QRect(0, 0, 1, 1)).isNull());
    // The area covers x 50 to 60, one column past the 60-pixel width, while its rows 30 to 39 fit.
    EXPECT_TRUE(PictureView::of(picture, QRect(50, 30, 11, 10)).isNull()) << "beyond the right edge";
    EXPECT_TRUE(PictureView::of(picture, QRect(-1, 0, 5, 5)).isNull());
    EXPECT_TRUE(PictureView::of(picture, QRect(0, 0, 0, 5)).isNull());
    // Rows 35 to 40 of a 40-row picture need one row too many.
    EXPECT_TRUE(PictureView::rows(picture, 35, 6).isNull());
    // x=3 is not a multiple of 8, so the area would begin in the middle of a Mono byte.
    EXPECT_TRUE(PictureView::of(placePicture(60, 40, QImage::Format_Mono), QRect(3, 0, 8, 8)).isNull())
        << "a 1-bit area that starts inside a byte";
    // Whole rows always begin at a byte boundary, so a 61-pixel Mono width that is not a multiple
    // of 8 still gives a view.
    EXPECT_EQ(PictureView::rows(placePicture(61, 40, QImage::Format_Mono), 3, 4).size(), QSize(61, 4));
}

TEST(PictureViewTest, TheViewKeepsItsPixelsWhenThePictureChangesOrGoes)
{
    // The picture is held through a unique_ptr so that it can be destroyed while the view is still
    // in use.
    auto picture = std::make_unique<QImage>(placePicture(60, 40, QImage::Format_RGB32));
    const QImage view = PictureView::of(*picture, QRect(10, 10, 5, 5));
    const QRgb before = view.pixel(2, 2);

    // View pixel (2,2) is picture pixel (12,12), so this write would show through if the two still
    // shared memory.
    picture->setPixel(12, 12, qRgb(1, 2, 3));  // the picture gets pixels of its own
    EXPECT_EQ(picture->pixel(12, 12), qRgb(1, 2, 3));
    EXPECT_EQ(view.pixel(2, 2), before);

    // After this the view is the only holder of the pixels it showed.
    picture.reset();
    EXPECT_EQ(view.pixel(2, 2), before);
    const QImage copyOfView = view;
    // View (4,4) is picture (14,14), and the RGB32 conversion made its alpha 255.
    EXPECT_EQ(copyOfView.pixel(4, 4), qRgba(14, 14, 77, 255));
}

TEST(PictureViewTest, ABareViewCarriesTheResolutionAloneAndATaggedViewItsColourSpace)
{
    const QImage picture = placePicture(60, 40, QImage::Format_ARGB32);
    const QImage bare = PictureView::bare(picture);
    ASSERT_EQ(bare.size(), picture.size());
    // The bare view uses the picture's pixel memory, but it drops the text and colour space while
    // keeping both resolutions.
    EXPECT_EQ(bare.constBits(), picture.constBits());
    EXPECT_TRUE(bare.textKeys().isEmpty());
    EXPECT_FALSE(bare.colorSpace().isValid());
    EXPECT_EQ(bare.dotsPerMeterX(), 5000);
    EXPECT_EQ(bare.dotsPerMeterY(), 6000);
    // An Indexed8 picture gives no bare view.
    EXPECT_TRUE(PictureView::bare(placePicture(4, 4, QImage::Format_Indexed8)).isNull());

    // The tag belongs to the view alone; its bits are still the picture's own.
    const QImage tagged = PictureView::withColorSpace(picture, QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(tagged.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(tagged.constBits(), picture.constBits());
    EXPECT_EQ(picture.colorSpace(), QColorSpace(QColorSpace::SRgb)) << "the picture keeps its own";
}

} // namespace
