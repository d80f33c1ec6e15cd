// The TIFF writer's strips, compressed on worker threads: the file is the same whatever the number
// of threads, it is the file libtiff writes itself when given the same rows and tags one by one,
// and it decodes to the picture's pixels, also when the picture shares the pixels of a larger one.
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/PictureView.h"
#include "platform/imaging/TiffPicture.h"
#include "platform/base/WorkerPool.h"
#include "support/PoolBlocker.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <string>
#include <vector>

using platform::ImageTransforms;
using platform::PictureView;
using platform::TiffPicture;
using namespace writetest;

namespace {

// Writes picture with the given write and number of compression threads.
bool writeTiff(const QString& path, const QImage& picture, int samples, bool (TiffPicture::*write)(), int threads)
{
    TiffPicture tiff;
    tiff.setCompressionThreads(threads);
    tiff.pict = picture;
    if (!tiff.create(path)) return false;
    tiff.setSamplesPerPixel(samples);
    tiff.setHorizontalResolution(150.0f);
    tiff.setVerticalResolution(75.5f);
    const bool written = (tiff.*write)();
    return tiff.close() && written;
}

// The image of path written again by libtiff itself: the same tags, the decoded rows handed over
// one by one, libtiff compressing them (deflate at level 1, as the writer's files say).
bool rewriteWithLibtiff(const QString& path, const QString& copy)
{
    TIFF* in = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!in) return false;
    TIFF* out = TIFFOpen(QFile::encodeName(copy).constData(), "w");
    if (!out) {
        TIFFClose(in);
        return false;
    }
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, orientation = 0, compression = 0, unit = 0,
             predictor = 0;
    float xres = 0, yres = 0;
    bool ok = TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height)
              && TIFFGetField(in, TIFFTAG_BITSPERSAMPLE, &bits) && TIFFGetField(in, TIFFTAG_SAMPLESPERPIXEL, &samples)
              && TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric) && TIFFGetField(in, TIFFTAG_PLANARCONFIG, &planar)
              && TIFFGetField(in, TIFFTAG_ORIENTATION, &orientation)
              && TIFFGetField(in, TIFFTAG_COMPRESSION, &compression) && TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres)
              && TIFFGetField(in, TIFFTAG_YRESOLUTION, &yres) && TIFFGetField(in, TIFFTAG_RESOLUTIONUNIT, &unit)
              && TIFFGetField(in, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    ok = ok && TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(out, TIFFTAG_IMAGELENGTH, height)
         && TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits) && TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples)
         && TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric) && TIFFSetField(out, TIFFTAG_PLANARCONFIG, planar)
         && TIFFSetField(out, TIFFTAG_ORIENTATION, orientation) && TIFFSetField(out, TIFFTAG_COMPRESSION, compression)
         && TIFFSetField(out, TIFFTAG_XRESOLUTION, xres) && TIFFSetField(out, TIFFTAG_YRESOLUTION, yres)
         && TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit) && TIFFSetField(out, TIFFTAG_ZIPQUALITY, 1);
    if (ok && TIFFGetField(in, TIFFTAG_PREDICTOR, &predictor)) ok = TIFFSetField(out, TIFFTAG_PREDICTOR, predictor);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (ok && TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue)) ok = TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (ok && TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0)
        ok = TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extraCount, extra);
    ok = ok && TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(in)));
    for (uint32_t y = 0; ok && y < height; ++y)
        ok = TIFFReadScanline(in, row.data(), y, 0) >= 0 && TIFFWriteScanline(out, row.data(), y, 0) >= 0;
    TIFFClose(in);
    TIFFClose(out);
    return ok;
}

// The pixels libtiff's RGBA interface gives, top row first.
QImage rgbaPixels(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return QImage();
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    QImage out;
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        out = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = raster[y * w + x];
                out.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
            }
    }
    TIFFClose(tif);
    return out;
}

// A picture of few colours, for the palette write.
QImage fewColours(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.setPixel(x, y, qRgb(((x / 7) % 5) * 60, ((y / 3) % 10) * 25, 90));
    return picture;
}

struct StripCase {
    const char* name;
    std::function<QImage()> picture;
    int samples;
    bool (TiffPicture::*write)();
    // The pixels the file must decode to; null to check the file against libtiff's own alone.
    std::function<QImage(const QImage&)> expected;
};

QImage flat(const QImage& p)
{
    return ImageTransforms::flattenedOnWhite(p);
}

QImage greyAsRgb(const QImage& p)
{
    return ImageTransforms::grayscale(p).convertToFormat(QImage::Format_RGB32);
}

QImage thresholded(const QImage& p)
{
    const QImage grey = ImageTransforms::grayscale(p);
    QImage out(grey.size(), QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) out.setPixel(x, y, grey.constScanLine(y)[x] < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return out;
}

TEST(TiffStrips, ParallelStripsMakeTheFileLibtiffWritesAndDecodeToThePicture)
{
    const StripCase cases[] = {
        {"wide RGB, a strip per row", [] { return noisePicture(2333, 61); }, 3, &TiffPicture::writeRGB, flat},
        {"narrow RGB, several rows a strip, the last one short", [] { return noisePicture(301, 257); }, 3,
         &TiffPicture::writeRGB, flat},
        {"translucent RGB laid over white", [] { return translucentPicture(1203, 40); }, 3, &TiffPicture::writeRGB, flat},
        {"RGBA", [] { return translucentPicture(2900, 33); }, 4, &TiffPicture::writeRGB, nullptr},
        {"grey", [] { return noisePicture(1001, 333); }, 1, &TiffPicture::writeGray, greyAsRgb},
        {"bilevel", [] { return noisePicture(999, 301); }, 1, &TiffPicture::writeBW, thresholded},
        {"palette", [] { return fewColours(1777, 150); }, 1, &TiffPicture::writePalette, flat},
        {"one pixel", [] { return noisePicture(1, 1); }, 3, &TiffPicture::writeRGB, flat},
        {"a view into a larger picture",
         [] { return PictureView::of(noisePicture(3000, 400), QRect(1001, 7, 1800, 390)); }, 3,
         &TiffPicture::writeRGB, flat},
    };
    QTemporaryDir dir;
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = c.picture();
        const QString single = dir.filePath(QStringLiteral("single.tif"));
        const QString parallel = dir.filePath(QStringLiteral("parallel.tif"));
        const QString byLibtiff = dir.filePath(QStringLiteral("libtiff.tif"));
        ASSERT_TRUE(writeTiff(single, picture, c.samples, c.write, 1));
        ASSERT_TRUE(writeTiff(parallel, picture, c.samples, c.write, 6));
        const QByteArray bytes = readAll(single);
        EXPECT_EQ(readAll(parallel), bytes) << "the same file from 1 and from 6 threads";
        ASSERT_TRUE(rewriteWithLibtiff(single, byLibtiff));
        EXPECT_EQ(readAll(byLibtiff), bytes) << "the file libtiff writes from the same rows";
        if (c.expected) {
            EXPECT_EQ(rgbaPixels(parallel), c.expected(picture).convertToFormat(QImage::Format_RGB32));
        }
    }
}

// The strips are compressed by the writing thread and by jobs of the worker pool: with every worker
// busy the writer compresses them all itself, and saves started from every worker at once (each
// spreading its strips over the same pool) all finish. The file is the same each time.
TEST(TiffStrips, StripsComeOutWithEveryWorkerBusyAndFromEveryWorkerAtOnce)
{
    using platform::WorkerPool;
    QTemporaryDir dir;
    const QImage picture = noisePicture(1409, 397);
    const QString single = dir.filePath(QStringLiteral("single.tif"));
    ASSERT_TRUE(writeTiff(single, picture, 3, &TiffPicture::writeRGB, 1));
    const QByteArray bytes = readAll(single);
    {
        testenv::PoolBlocker blocker(WorkerPool::Priority::Normal);
        const QString busy = dir.filePath(QStringLiteral("busy.tif"));
        ASSERT_TRUE(writeTiff(busy, picture, 3, &TiffPicture::writeRGB, 6));
        EXPECT_EQ(readAll(busy), bytes);
    }
    std::vector<WorkerPool::Job<bool>> saves;
    for (int i = 0; i < WorkerPool::threadCount() * 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("save%1.tif").arg(i));
        saves.push_back(WorkerPool::run([path, &picture] { return writeTiff(path, picture, 3, &TiffPicture::writeRGB, 6); }));
    }
    for (int i = 0; i < static_cast<int>(saves.size()); ++i) {
        ASSERT_TRUE(saves[static_cast<std::size_t>(i)].result());
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("save%1.tif").arg(i))), bytes) << "save " << i;
    }
}

} // namespace
