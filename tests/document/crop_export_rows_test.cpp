// Crops written from the picture's own rows: the crop of an imported picture shares its pixels, and
// every format writes exactly the pixels of the crop (read back by libtiff, Qt, and for JPEG
// against libjpeg's own encoding of the same pixels), for sources of each pixel layout and crops at
// the edges. A failed write (no folder, a full disk) is reported and leaves nothing behind.
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "platform/imaging/ImageTransforms.h"
#include "support/ReadBack.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using platform::ImageTransforms;
using namespace writetest;

namespace {

// A picture of the given layout whose pixels differ everywhere; ARGB32 has every alpha from fully
// transparent to opaque, Indexed8 has 40 colours.
QImage sourcePicture(QImage::Format format, int w = 61, int h = 43)
{
    // Every layout starts from the same ARGB32 colours. Only the ARGB32 case varies alpha, so
    // converting to RGB32 or Grayscale8 loses nothing but colour depth.
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For example, (0,0) gets alpha 0 (fully transparent) and (1,0) gets 37. Together the
            // 61 columns and 43 rows cover every value from 0 to 255.
            const int alpha = format == QImage::Format_ARGB32 ? (x * 37 + y * 11) % 256 : 255;
            picture.setPixel(x, y, qRgba((x * 4) % 256, (y * 6) % 256, (x * y) % 256, alpha));
        }
    // The Indexed8 picture is built from indices, not by converting. Pixel (x,y) uses entry (x +
    // 3y) % 40, so (1,2) uses entry 7, and the palette never exceeds the 40 colours set.
    if (format == QImage::Format_Indexed8) {
        QVector<QRgb> colors;
        for (int i = 0; i < 40; ++i) colors.append(qRgb(i * 6, 255 - i * 5, (i * 71) % 256));
        QImage indexed(w, h, QImage::Format_Indexed8);
        indexed.setColorTable(colors);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) indexed.setPixel(x, y, static_cast<uint>((x + 3 * y) % 40));
        return indexed;
    }
    return picture.convertToFormat(format);
}

// What the crop of area holds, worked out pixel by pixel: the picture's colour (unpremultiplied)
// inside it, transparent beyond it.
QImage expectedCrop(const QImage& picture, const QRect& area)
{
    // Reading through ARGB32 gives unpremultiplied values in one layout whatever the source is, so
    // the result compares directly with decoded files converted the same way.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage crop(area.size(), QImage::Format_ARGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const QPoint at = area.topLeft() + QPoint(x, y);
            // Points outside the picture become 0, transparent black. For the area (55,40,10,6),
            // columns 61 to 64 and rows 43 to 45 fall outside the 61×43 picture and end up
            // transparent.
            crop.setPixel(x, y, argb.rect().contains(at) ? argb.pixel(at) : 0u);
        }
    return crop;
}

// The pixels of an 8-bit grey, RGB or RGBA TIFF as libtiff decodes them.
QImage readTiffPixels(const QString& path)
{
    // A null image is returned when opening fails, when the layout is not 8-bit with 1, 3 or 4
    // samples, or when a row cannot be read. A null image never equals a real expected crop, so
    // any of these fails the comparison.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return QImage();
    uint32_t w = 0, h = 0;
    uint16_t samples = 0, bits = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted getters supply the TIFF default when the tag is absent, so a file without the
    // tag still gives a usable sample count and bit depth.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    QImage out;
    if (bits == 8 && (samples == 1 || samples == 3 || samples == 4)) {
        out = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
        // The buffer is sized by libtiff for one decoded row. Samples are read as interleaved
        // bytes, so pixel x starts at x × samples. For example, x = 10 in an RGBA file starts at
        // byte 40.
        std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(tif)));
        for (uint32_t y = 0; y < h; ++y) {
            // A failed row discards the partly filled image rather than returning rows that were
            // never read.
            if (TIFFReadScanline(tif, row.data(), y, 0) < 0) {
                out = QImage();
                break;
            }
            for (uint32_t x = 0; x < w; ++x) {
                const unsigned char* p = row.data() + x * samples;
                out.setPixel(static_cast<int>(x), static_cast<int>(y),
                             samples == 1 ? qRgb(p[0], p[0], p[0]) : qRgba(p[0], p[1], p[2], samples == 4 ? p[3] : 255));
            }
        }
    }
    TIFFClose(tif);
    return out;
}

// The pixels laid over white and encoded by libjpeg itself from 3-byte RGB rows, as the exporter
// is set up (quality 100, full colour resolution), then decoded.
QImage referenceJpegPixels(const QImage& crop)
{
    // JPEG has no alpha, so the crop is first laid over white. RGB888 gives exactly 3 bytes per
    // pixel per row, matching input_components and JCS_RGB below.
    const QImage rgb = ImageTransforms::flattenedOnWhite(crop).convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    // The sampling factors are set after jpeg_set_defaults, because the defaults give the luma
    // component 2×2 sampling. Setting 1 on every component keeps full colour resolution.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is non-const, but the compressor only reads the input rows, so
        // casting away const from Qt's row is enough.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocates the buffer with malloc, so it is released with free once Qt has
    // decoded it. Decoding through Qt matches how the exported file is read back in the test.
    const QImage decoded = QImage::fromData(buffer, static_cast<int>(size), "JPEG");
    std::free(buffer);
    return decoded.convertToFormat(QImage::Format_RGB32);
}

// A document holding picture, with the facts of an RGB TIFF source in sRGB.
void hold(ImageDocument& document, const QImage& picture)
{
    // The facts describe a TIFF source, which is why the SourceType export below is read back with
    // libtiff.
    document.setPicture(picture);
    SourceFacts facts;
    facts.tiff = true;
    facts.typeIdentifier = QStringLiteral("public.tiff");
    facts.colorModel = QStringLiteral("RGB");
    facts.colorSpace = QColorSpace(QColorSpace::SRgb);
    document.setFacts(facts);
}

struct LayoutCase {
    const char* name;
    QImage::Format format;
};

// Lets googletest show the case name in failure messages instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CropRows : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CropRows, EveryFormatWritesThePixelsOfTheCrop)
{
    const QImage picture = sourcePicture(GetParam().format);
    ImageDocument document;
    hold(document, picture);
    struct Area {
        const char* name;
        QRect area;
    };
    // The areas are measured against the default 61×43 picture. (48,36,13,7) ends exactly at
    // column 61 and row 43. (55,40,10,6) runs 4 columns and 3 rows past the picture.
    const Area areas[] = {
        {"whole picture", QRect(0, 0, 61, 43)},
        {"odd size inside", QRect(3, 5, 17, 9)},
        {"one pixel", QRect(30, 20, 1, 1)},
        {"up to the right and bottom edges", QRect(48, 36, 13, 7)},
        {"the last row", QRect(0, 42, 61, 1)},
        {"partly beyond the picture", QRect(55, 40, 10, 6)},
    };
    // One directory serves every area; each export overwrites the file of the same name from the
    // previous area.
    QTemporaryDir dir;
    for (const Area& a : areas) {
        SCOPED_TRACE(a.name);
        const QImage expected = expectedCrop(picture, a.area);
        // Formats without alpha are compared against the expected crop flattened on white or
        // turned grey.
        const QImage flat = ImageTransforms::flattenedOnWhite(expected);
        const QImage grey = ImageTransforms::grayscale(expected);

        const QString png = dir.filePath(QStringLiteral("crop.png"));
        // Each write is asserted, so a failed export stops the area before a comparison with a
        // missing file.
        ASSERT_TRUE(CropExport::exportCrop(document, a.area, CropExport::Format::Png, 300, png).written);
        EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_ARGB32), expected);

        const QString tiff = dir.filePath(QStringLiteral("crop.tif"));
        ASSERT_TRUE(CropExport::exportCrop(document, a.area, CropExport::Format::Tiff, 300, tiff).written);
        EXPECT_EQ(readTiffPixels(tiff), flat.convertToFormat(QImage::Format_ARGB32));

        const QString greyTiff = dir.filePath(QStringLiteral("grey.tif"));
        ASSERT_TRUE(CropExport::exportCrop(document, a.area, CropExport::Format::GreyTiff, 300, greyTiff).written);
        EXPECT_EQ(readTiffPixels(greyTiff), grey.convertToFormat(QImage::Format_ARGB32));

        // The image writer keeps the alpha of a crop that has it.
        const QString sourceType = dir.filePath(QStringLiteral("source-type.tif"));
        ASSERT_TRUE(CropExport::exportCrop(document, a.area, CropExport::Format::SourceType, 300, sourceType).written);
        const QImage crop = CropExport::cropPicture(picture, a.area);
        // Only an ARGB32 source yields a crop with alpha, so only that case expects transparency
        // to survive. The other layouts are opaque, and their crop equals the flattened one.
        EXPECT_EQ(readTiffPixels(sourceType), crop.hasAlphaChannel() ? expected : flat.convertToFormat(QImage::Format_ARGB32));

        const QString jpeg = dir.filePath(QStringLiteral("crop.jpg"));
        ASSERT_TRUE(CropExport::exportCrop(document, a.area, CropExport::Format::Jpeg, 300, jpeg).written);
        EXPECT_EQ(QImage(jpeg).convertToFormat(QImage::Format_RGB32), referenceJpegPixels(expected));
        // The horizontal JFIF density is expected to come from the 300 passed to exportCrop.
        EXPECT_EQ(readback::readJfifDensity(jpeg).x, 300);
    }
}

// The lambda names each instantiation after its layout, such as SourceLayouts/CropRows.RGB32.
INSTANTIATE_TEST_SUITE_P(SourceLayouts, CropRows,
                         ::testing::Values(LayoutCase{"RGB32", QImage::Format_RGB32},
                                           LayoutCase{"ARGB32", QImage::Format_ARGB32},
                                           LayoutCase{"Grayscale8", QImage::Format_Grayscale8},
                                           LayoutCase{"Indexed8", QImage::Format_Indexed8}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(CropRowsSharing, ACropOfAnImportedPictureSharesItsPixelsAndOutlivesThem)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.png"));
    ASSERT_TRUE(sourcePicture(QImage::Format_RGB32, 200, 120).save(source, "PNG"));
    ImageDocument document;
    ASSERT_TRUE(document.import(source));
    // The RGB32 format is asserted because the pointer arithmetic below assumes 4 bytes per pixel.
    ASSERT_EQ(document.wholePicture().format(), QImage::Format_RGB32);

    const QImage crop = CropExport::cropPicture(document.wholePicture(), QRectF(150, 100, 50, 20));
    ASSERT_EQ(crop.size(), QSize(50, 20));
    // Row 100 plus 150 pixels × 4 bytes is 600 bytes in. Equal addresses mean the crop points into
    // the document's own pixels.
    EXPECT_EQ(crop.constScanLine(0), document.wholePicture().constScanLine(100) + 150 * 4) << "no pixel was copied";
    const QImage expected = expectedCrop(document.wholePicture(), QRect(150, 100, 50, 20));

    // The document moves on; the crop still shows what it showed, and writes it.
    document.turn(ImageDocument::Turn::RotateRight);
    document.setPicture(QImage());
    EXPECT_EQ(crop.convertToFormat(QImage::Format_ARGB32), expected);
    // A different 8×8 picture proves that write uses the crop it is given, not the document's
    // current picture.
    hold(document, sourcePicture(QImage::Format_RGB32, 8, 8));
    const QString png = dir.filePath(QStringLiteral("later.png"));
    ASSERT_TRUE(CropExport::write(document, crop, CropExport::Format::Png, 300, png).written);
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_ARGB32), expected);
}

// A crop large enough that its TIFF strips are compressed on several threads.
class CropRowsFailure : public ExistingTargetTest {
protected:
    // The fixture is handed the name of a file that already exists. Each failure below must leave
    // that file unchanged.
    CropRowsFailure() : ExistingTargetTest("existing.out") {}
};

TEST_F(CropRowsFailure, AFullDiskIsReportedAndLeavesTheTargetAsItWas)
{
    ImageDocument document;
    hold(document, noisePicture(1300, 700));
    for (const CropExport::Format format : {CropExport::Format::Png, CropExport::Format::Jpeg, CropExport::Format::Tiff,
                                            CropExport::Format::GreyTiff, CropExport::Format::SourceType}) {
        SCOPED_TRACE(static_cast<int>(format));
        CropExport::Result result;
        {
            // The limit is scoped to this block, so only the export runs under it. 64 KiB is far
            // below what a 1250×650 crop needs in any of the formats.
            FileSizeLimit limit(64 * 1024);
            result = CropExport::exportCrop(document, QRectF(20, 10, 1250, 650), format, 300, target);
        }
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(result.error.isEmpty());
        expectTargetUntouched();
    }
    // This path lies in a folder that does not exist, so this write fails for a different reason
    // than the size limit.
    const QString missing = dir.filePath(QStringLiteral("no folder/crop.tif"));
    const CropExport::Result result =
        CropExport::exportCrop(document, QRectF(20, 10, 1250, 650), CropExport::Format::Tiff, 300, missing);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.error.isEmpty());
    // The existing target is checked again, since the failed write to the missing folder must not
    // touch it either.
    expectTargetUntouched();
}

} // namespace
