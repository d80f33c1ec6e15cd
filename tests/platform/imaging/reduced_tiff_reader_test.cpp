// The reduced first decode of a large TIFF: a decode for a display size gives each block's average
// in the format, resolution and colour space of the whole decode; other layouts and damaged files
// decode whole.
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/ReducedTiffReader.h"
#include "platform/base/WorkerPool.h"
#include "support/PoolBlocker.h"
#include "support/PaletteTiff.h"
#include "support/SampleTiff.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using platform::DecodedImage;
using platform::ImageDecoder;
using sampletiff::Layout;

namespace {

// Each factor × factor block of picture's raw 32-bit pixels averaged channel by channel, the blocks
// at the right and bottom edges over the pixels they have.
QImage boxAverage(const QImage& picture, int factor)
{
    // The reduced size is rounded up, so a partial block at the edge still gives a pixel: 97 wide
    // by factor 3 is (97 + 2) / 3 = 33 columns, the last of them averaging column 96 alone, and 61
    // high gives 21 rows.
    const int w = (picture.width() + factor - 1) / factor;
    const int h = (picture.height() + factor - 1) / factor;
    QImage out(w, h, picture.format());
    for (int by = 0; by < h; ++by) {
        for (int bx = 0; bx < w; ++bx) {
            // The four byte channels are summed separately; 64 bits hold any sum of factor ×
            // factor bytes.
            uint64_t sums[4] = {};
            int count = 0;
            for (int y = by * factor; y < std::min(picture.height(), (by + 1) * factor); ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = bx * factor; x < std::min(picture.width(), (bx + 1) * factor); ++x) {
                    // Channel c is byte c of the raw 32-bit word, so the average is taken of
                    // whatever the format stores (premultiplied or not) and only 32-bit formats
                    // are read correctly.
                    for (int c = 0; c < 4; ++c) sums[c] += (row[x] >> (8 * c)) & 0xff;
                    ++count;
                }
            }
            uint32_t pixel = 0;
            // The average is rounded to nearest by adding half the count: sums 10 + 11 over 2
            // pixels give (21 + 1) / 2 = 11. Edge blocks divide by the pixels they really have.
            for (int c = 0; c < 4; ++c) pixel |= static_cast<uint32_t>((sums[c] + count / 2) / count) << (8 * c);
            reinterpret_cast<QRgb*>(out.scanLine(by))[bx] = pixel;
        }
    }
    return out;
}

// The largest difference of any channel (alpha included) between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // 256 is larger than any channel difference can be, so a size mismatch fails any tolerance
    // check such as the ≤ 1 used below.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int((p[x] >> (8 * c)) & 0xff) - int((q[x] >> (8 * c)) & 0xff)));
        }
    }
    return worst;
}

// One layout to write, the display size to ask for, and the factor and picture size the reduced
// decode is expected to give.
struct ReduceCase {
    const char* name;
    Layout layout;
    int displaySide;     // a square display area of this many device pixels
    int factor;          // the factor the decode must choose
    // Measured after orientation is applied: a 96 × 60 picture with orientation 6 gives 20 × 32.
    QSize reducedSize;   // upright
};

// Each case starts from a 97 × 61 layout with the Layout defaults and states only what it changes,
// through the change callback.
template <typename Change>
ReduceCase reduceCase(const char* name, int displaySide, int factor, QSize reducedSize, Change change)
{
    Layout layout;
    layout.width = 97;
    layout.height = 61;
    change(layout);
    return {name, layout, displaySide, factor, reducedSize};
}

std::vector<ReduceCase> reduceCases()
{
    // The profile bytes are captured by reference in the cases that embed them.
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    return {
        reduceCase("RGB, 5-row strips, 300 x 150 ppi", 32, 3, QSize(33, 21), [](Layout& l) {
            l.rowsPerStrip = 5;
            // Unequal x and y resolutions show whether each axis is carried over on its own.
            l.xResolution = 300;
            l.yResolution = 150;
        }),
        reduceCase("RGB, LZW, 1-row strips, Adobe RGB profile", 48, 2, QSize(49, 31), [&](Layout& l) {
            l.compression = COMPRESSION_LZW;
            l.rowsPerStrip = 1;
            l.iccProfile = adobe;
        }),
        reduceCase("RGB, deflate, one strip, 40 pixels per cm", 19, 5, QSize(20, 13), [](Layout& l) {
            l.compression = COMPRESSION_ADOBE_DEFLATE;
            // 61 rows per strip is the whole height: a single strip.
            l.rowsPerStrip = 61;
            l.xResolution = 40;
            l.yResolution = 40;
            // Resolution in pixels per centimetre, which the whole decode converts to dots per
            // metre as well.
            l.resolutionUnit = RESUNIT_CENTIMETER;
        }),
        reduceCase("RGB, 16 bits, 7-row strips", 32, 3, QSize(33, 21), [](Layout& l) {
            l.bits = 16;
            l.rowsPerStrip = 7;
        }),
        reduceCase("RGB, 16 x 16 tiles, deflate", 32, 3, QSize(33, 21), [](Layout& l) {
            l.compression = COMPRESSION_ADOBE_DEFLATE;
            // 97 × 61 is not a multiple of 16, so the right and bottom tiles are partial.
            l.tileSide = 16;
        }),
        reduceCase("RGBA, associated alpha, LZW", 32, 3, QSize(33, 21), [](Layout& l) {
            l.samples = 4;
            l.extraSample = EXTRASAMPLE_ASSOCALPHA;
            l.compression = COMPRESSION_LZW;
        }),
        reduceCase("RGBA, unassociated alpha, 3-row strips", 48, 2, QSize(49, 31), [](Layout& l) {
            l.samples = 4;
            l.extraSample = EXTRASAMPLE_UNASSALPHA;
            l.rowsPerStrip = 3;
        }),
        reduceCase("grey, deflate, 16-row strips", 32, 3, QSize(33, 21), [](Layout& l) {
            l.photometric = PHOTOMETRIC_MINISBLACK;
            l.samples = 1;
            l.compression = COMPRESSION_ADOBE_DEFLATE;
            l.rowsPerStrip = 16;
        }),
        reduceCase("grey, 16 bits, 4-row strips", 19, 5, QSize(20, 13), [](Layout& l) {
            l.photometric = PHOTOMETRIC_MINISBLACK;
            l.samples = 1;
            l.bits = 16;
            l.rowsPerStrip = 4;
        }),
        reduceCase("grey, white is zero", 32, 3, QSize(33, 21), [](Layout& l) {
            // Zero is white here, so the samples are inverted relative to the other grey cases.
            l.photometric = PHOTOMETRIC_MINISWHITE;
            l.samples = 1;
            l.rowsPerStrip = 10;
        }),
        reduceCase("RGB, JPEG-compressed, 16-row strips", 32, 3, QSize(33, 21), [](Layout& l) {
            // Skipped, with the other compressed cases, where libtiff was built without the codec.
            l.compression = COMPRESSION_JPEG;
            l.rowsPerStrip = 16;
        }),
        reduceCase("RGB, orientation 6, profile", 30, 3, QSize(20, 32), [&](Layout& l) {
            l.width = 96;
            l.height = 60;
            l.orientation = 6;
            l.rowsPerStrip = 7;
            l.iccProfile = adobe;
            l.xResolution = 300;
            l.yResolution = 100;
        }),
        reduceCase("RGB, orientation 3", 30, 3, QSize(32, 20), [](Layout& l) {
            l.width = 96;
            l.height = 60;
            l.orientation = 3;
        }),
        reduceCase("RGBA, orientation 5", 30, 3, QSize(20, 32), [](Layout& l) {
            l.width = 96;
            l.height = 60;
            l.samples = 4;
            l.extraSample = EXTRASAMPLE_UNASSALPHA;
            l.orientation = 5;
        }),
        reduceCase("grey, orientation 8, LZW", 30, 3, QSize(20, 32), [](Layout& l) {
            l.width = 96;
            l.height = 60;
            l.photometric = PHOTOMETRIC_MINISBLACK;
            l.samples = 1;
            l.compression = COMPRESSION_LZW;
            l.orientation = 8;
        }),
    };
}

// Writes each layout to a fresh file in a temporary directory that is removed with the fixture.
class ReducedTiffTest : public testing::Test {
protected:
    QString write(const Layout& layout)
    {
        // The counter gives each call in one test its own name (picture1.tif, picture2.tif, …); an
        // empty path means the write failed.
        const QString path = dir.filePath(QStringLiteral("picture%1.tif").arg(++files));
        return sampletiff::write(path, layout) ? path : QString();
    }
    QTemporaryDir dir;
    int files = 0;
};

TEST_F(ReducedTiffTest, AReducedDecodeIsTheBoxAverageOfTheWholeDecodeWithItsFormatResolutionAndColourSpace)
{
    for (const ReduceCase& c : reduceCases()) {
        SCOPED_TRACE(c.name);
        // Cases whose compression libtiff cannot handle in this build are passed over.
        if (!TIFFIsCODECConfigured(static_cast<uint16_t>(c.layout.compression))) continue;
        const QString path = write(c.layout);
        ASSERT_FALSE(path.isEmpty());
        const DecodedImage whole = ImageDecoder::decode(path);
        ASSERT_FALSE(whole.picture.isNull());
        const DecodedImage reduced = ImageDecoder::decode(path, QSize(c.displaySide, c.displaySide));
        ASSERT_TRUE(reduced.reduced);
        // fullSize reports the size of the whole decode even when the picture returned is reduced.
        EXPECT_EQ(reduced.fullSize, whole.picture.size());
        EXPECT_EQ(reduced.picture.size(), c.reducedSize);
        EXPECT_EQ(reduced.picture.format(), whole.picture.format());
        EXPECT_EQ(reduced.picture.dotsPerMeterX(), whole.picture.dotsPerMeterX());
        EXPECT_EQ(reduced.picture.dotsPerMeterY(), whole.picture.dotsPerMeterY());
        EXPECT_EQ(reduced.picture.colorSpace(), whole.picture.colorSpace());
        EXPECT_EQ(reduced.colorSpace, whole.colorSpace);
        EXPECT_EQ(reduced.colorModel, whole.colorModel);
        // The facts are read as for the whole decode.
        ASSERT_TRUE(reduced.imageProperties && whole.imageProperties);
        EXPECT_EQ(reduced.imageProperties->values.keys(), whole.imageProperties->values.keys());
        for (auto it = whole.imageProperties->values.cbegin(); it != whole.imageProperties->values.cend(); ++it) {
            // (Nested groups are held by pointer: their keys are compared above.)
            if (it.value().userType() < QMetaType::User) {
                EXPECT_EQ(reduced.imageProperties->values.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
        EXPECT_EQ(reduced.imageProperties->iccProfile, whole.imageProperties->iccProfile);
        // A difference of one per channel is allowed for rounding.
        EXPECT_LE(largestDifference(reduced.picture, boxAverage(whole.picture, c.factor)), 1);
        // The whole picture to follow is the whole decode's.
        const QImage full = ImageDecoder::decodeFullPicture(path, reduced.orientation);
        EXPECT_EQ(full, whole.picture);
        EXPECT_EQ(full.format(), whole.picture.format());
    }
}

// The parts of a reduction are shared out over the worker pool and the calling thread: with every
// worker busy the caller reads them all, and reductions started from every worker at once (each
// spreading its parts over the same pool) all finish; the picture is the same each time.
TEST_F(ReducedTiffTest, AReductionFinishesWithEveryWorkerBusyAndFromEveryWorkerAtOnce)
{
    using platform::ReducedTiffReader;
    using platform::WorkerPool;
    // 640 × 480 in 4-row strips makes 120 strips, so there are many parts to share out; factor 4
    // gives 160 × 120.
    Layout layout;
    layout.width = 640;
    layout.height = 480;
    layout.rowsPerStrip = 4;
    const QString path = write(layout);
    ASSERT_FALSE(path.isEmpty());
    // The reference picture is read with the pool free.
    const QImage expected = ReducedTiffReader::read(path, 4);
    ASSERT_EQ(expected.size(), QSize(160, 120));
    {
        // For this scope the blocker keeps the normal-priority workers busy, so the read has only
        // the calling thread to finish on.
        testenv::PoolBlocker blocker(WorkerPool::Priority::Normal);
        EXPECT_EQ(ReducedTiffReader::read(path, 4), expected);
    }
    std::vector<WorkerPool::Job<QImage>> reads;
    // Twice as many jobs as workers, each of which starts its own reduction on the same pool.
    for (int i = 0; i < WorkerPool::threadCount() * 2; ++i) reads.push_back(WorkerPool::run([path] { return ReducedTiffReader::read(path, 4); }));
    // result() waits for each job; every one must equal the reference.
    for (const auto& read : reads) EXPECT_EQ(read.result(), expected);
}

TEST_F(ReducedTiffTest, OnlyAPictureTwiceAsLargeAsItsFittedSizeIsReducedAndStillCoversIt)
{
    Layout layout;
    layout.width = 97;
    layout.height = 61;
    const QString path = write(layout);
    ASSERT_FALSE(path.isEmpty());
    const struct {
        QSize display;
        // An invalid size means the decode is expected to return the whole picture, not a reduced
        // one.
        QSize reducedSize;  // invalid: decoded whole
    } cases[] = {
        {QSize(), QSize()},
        {QSize(49, 49), QSize()},       // fitted 49 wide: less than twice
        {QSize(48, 48), QSize(49, 31)}, // fitted 48 x 30: halved
        {QSize(60, 30), QSize(49, 31)}, // fitted 48 x 30
        {QSize(31, 62), QSize()},       // fitted 31 x 19, but turned a quarter it would be 61 high
        {QSize(10, 10), QSize(11, 7)},  // by 9: 97 / 10 would leave 10 x 7
        {QSize(1, 1), QSize(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display.width() << " x " << c.display.height());
        const DecodedImage decoded = ImageDecoder::decode(path, c.display);
        ASSERT_FALSE(decoded.picture.isNull());
        // The picture is reduced exactly when the case expects a reduced size; an empty display
        // size never reduces.
        EXPECT_EQ(decoded.reduced, c.reducedSize.isValid());
        EXPECT_EQ(decoded.fullSize, QSize(97, 61));
        EXPECT_EQ(decoded.picture.size(), c.reducedSize.isValid() ? c.reducedSize : QSize(97, 61));
    }
}

TEST_F(ReducedTiffTest, AMultiPageTiffIsReducedFromItsFirstImage)
{
    Layout first;
    first.width = 97;
    first.height = 61;
    const QString path = write(first);
    ASSERT_FALSE(path.isEmpty());
    Layout second;
    second.width = 300;
    second.height = 20;
    second.photometric = PHOTOMETRIC_MINISBLACK;
    second.samples = 1;
    const QString secondPath = write(second);
    ASSERT_FALSE(secondPath.isEmpty());
    // The second file's image appended as a second page.
    {
        // Opening in append mode adds a new directory after the first image; the tags are set by
        // hand because only the scanlines are copied.
        TIFF* in = TIFFOpen(QFile::encodeName(secondPath).constData(), "r");
        TIFF* out = TIFFOpen(QFile::encodeName(path).constData(), "a");
        ASSERT_TRUE(in && out);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 300u);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, 20u);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 20u);
        // One row of the 300-wide, 8-bit, one-sample second page.
        std::vector<unsigned char> row(300);
        for (uint32_t y = 0; y < 20; ++y) {
            TIFFReadScanline(in, row.data(), y, 0);
            TIFFWriteScanline(out, row.data(), y, 0);
        }
        TIFFClose(out);
        TIFFClose(in);
    }
    const DecodedImage whole = ImageDecoder::decode(path);
    const DecodedImage reduced = ImageDecoder::decode(path, QSize(32, 32));
    // Both decodes report properties for the two pages, though the picture comes from the first.
    ASSERT_EQ(whole.allImageProperties.size(), 2);
    EXPECT_EQ(reduced.allImageProperties.size(), 2);
    ASSERT_TRUE(reduced.reduced);
    EXPECT_EQ(reduced.fullSize, QSize(97, 61));
    // Factor 3 on the first page's 97 × 61 picture; the 300 × 20 second page would give another
    // size and fail the size check in largestDifference.
    EXPECT_LE(largestDifference(reduced.picture, boxAverage(whole.picture, 3)), 1);
}

TEST_F(ReducedTiffTest, OtherLayoutsDecodeWhole)
{
    const struct {
        const char* name;
        int photometric, samples, bits, extraSample, planar;
    } cases[] = {
        {"CMYK", PHOTOMETRIC_SEPARATED, 4, 8, -1, PLANARCONFIG_CONTIG},
        {"RGB in separate planes", PHOTOMETRIC_RGB, 3, 8, -1, PLANARCONFIG_SEPARATE},
        {"bilevel", PHOTOMETRIC_MINISBLACK, 1, 1, -1, PLANARCONFIG_CONTIG},
        {"4-bit grey", PHOTOMETRIC_MINISBLACK, 1, 4, -1, PLANARCONFIG_CONTIG},
        {"grey with alpha", PHOTOMETRIC_MINISBLACK, 2, 8, EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_CONTIG},
        {"RGBA with an unspecified extra sample", PHOTOMETRIC_RGB, 4, 8, EXTRASAMPLE_UNSPECIFIED, PLANARCONFIG_CONTIG},
        {"16-bit RGBA", PHOTOMETRIC_RGB, 4, 16, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG},
    };
    // Pairs of a case name and the written path; a failed write leaves the path empty and is
    // caught inside the loop.
    std::vector<std::pair<QString, QString>> files;
    for (const auto& c : cases) {
        Layout layout;
        layout.width = 64;
        layout.height = 48;
        layout.photometric = c.photometric;
        layout.samples = c.samples;
        layout.bits = c.bits;
        layout.extraSample = c.extraSample;
        layout.planar = c.planar;
        files.emplace_back(QString::fromLatin1(c.name), write(layout));
    }
    // Qt's reader takes tiles larger than the whole picture for damage.
    Layout bigTiles;
    bigTiles.width = 40;
    bigTiles.height = 20;
    bigTiles.tileSide = 64;
    files.emplace_back(QStringLiteral("tiles larger than the picture"), write(bigTiles));
    const QString palette = dir.filePath(QStringLiteral("palette.tif"));
    // An 8-bit palette picture, 64 × 48, with a colour for each index and an index for each pixel.
    ASSERT_TRUE(palettetiff::writePaletteTiff(
        palette, 8, 64, 48, [](int i) { return qRgb(i, 255 - i, (i * 7) & 0xff); }, [](int x, int y) { return (x * y) & 0xff; }));
    files.emplace_back(QStringLiteral("palette"), palette);

    for (const auto& file : files) {
        SCOPED_TRACE(file.first.toStdString());
        ASSERT_FALSE(file.second.isEmpty());
        // The reduced reader declines each of these layouts, and a decode asked for a display size
        // gives the whole decode unchanged.
        EXPECT_TRUE(platform::ReducedTiffReader::read(file.second, 4).isNull());
        const DecodedImage whole = ImageDecoder::decode(file.second);
        const DecodedImage decoded = ImageDecoder::decode(file.second, QSize(16, 16));
        ASSERT_FALSE(whole.picture.isNull());
        EXPECT_FALSE(decoded.reduced);
        EXPECT_EQ(decoded.picture, whole.picture);
        EXPECT_EQ(decoded.fullSize, whole.picture.size());
    }
}

// An uncompressed 8-bit grey TIFF whose directory comes before its strips, cut off inside a
// strip: the directory survives, the later strips are missing.
bool writeTruncatedGreyTiff(const QString& path, int width, int height, int rowsPerStrip, int keptDataBytes)
{
    // Strips are rounded up, so a last short strip is counted: 64 rows in 8-row strips make 8.
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    // A little-endian TIFF header (byte order "II", magic 42), then the offset 8 of the only
    // directory, right after the header.
    QByteArray bytes("II*\0", 4);
    auto put16 = [&](uint32_t v) { bytes.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
    put32(8);
    const int entries = 9;
    // The strip offsets follow the directory: 8 header bytes, a 2-byte entry count, 9 entries of
    // 12 bytes and a 4-byte next-directory offset make 122; with 8 strips the counts start at 154
    // and the pixel data at 186.
    const uint32_t offsetsAt = 8 + 2 + entries * 12 + 4;
    const uint32_t countsAt = offsetsAt + 4 * strips;
    const uint32_t dataAt = countsAt + 4 * strips;
    put16(entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        // A single SHORT value sits in the first two bytes of the entry's 4-byte value field,
        // padded with zeros.
        if (type == 3 && count == 1) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    // Entries go in ascending tag order as TIFF requires: width, height, bits per sample,
    // compression, photometric, strip offsets, samples per pixel, rows per strip, strip byte
    // counts.
    entry(256, 4, 1, static_cast<uint32_t>(width));
    entry(257, 4, 1, static_cast<uint32_t>(height));
    entry(258, 3, 1, 8);
    entry(259, 3, 1, COMPRESSION_NONE);
    entry(262, 3, 1, PHOTOMETRIC_MINISBLACK);
    entry(273, 4, static_cast<uint32_t>(strips), offsetsAt);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, static_cast<uint32_t>(rowsPerStrip));
    entry(279, 4, static_cast<uint32_t>(strips), countsAt);
    // A next-directory offset of zero ends the file after one image.
    put32(0);
    // The strips lie back to back, one byte per pixel, each rowsPerStrip × width bytes after the
    // last.
    for (int s = 0; s < strips; ++s) put32(dataAt + static_cast<uint32_t>(s * rowsPerStrip * width));
    // The last strip's count covers only the rows left, so a height that is not a multiple of
    // rowsPerStrip is stated correctly.
    for (int s = 0; s < strips; ++s) put32(static_cast<uint32_t>(std::min(rowsPerStrip, height - s * rowsPerStrip) * width));
    // Only keptDataBytes of patterned pixel data are written; fewer than width × height leaves the
    // file cut off inside the data.
    for (int i = 0; i < keptDataBytes; ++i) bytes.append(char((i * 13) & 0xff));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST_F(ReducedTiffTest, ATruncatedFileDecodesAsTheWholeDecodeDoes)
{
    const QString intact = dir.filePath(QStringLiteral("intact.tif"));
    const QString truncated = dir.filePath(QStringLiteral("truncated.tif"));
    ASSERT_TRUE(writeTruncatedGreyTiff(intact, 64, 64, 8, 64 * 64));
    // 64 × 64 × 5 / 8 + 100 = 2660 bytes: five whole 512-byte strips, 100 bytes of the sixth, and
    // the last two strips missing.
    ASSERT_TRUE(writeTruncatedGreyTiff(truncated, 64, 64, 8, 64 * 64 * 5 / 8 + 100));
    // The intact file is one the reduced reader reads.
    EXPECT_TRUE(ImageDecoder::decode(intact, QSize(16, 16)).reduced);

    EXPECT_TRUE(platform::ReducedTiffReader::read(truncated, 4).isNull());
    const DecodedImage whole = ImageDecoder::decode(truncated);
    const DecodedImage decoded = ImageDecoder::decode(truncated, QSize(16, 16));
    EXPECT_FALSE(decoded.reduced);
    EXPECT_EQ(decoded.picture, whole.picture);
    // The flag for the first image must match between the two decodes as well.
    EXPECT_EQ(decoded.hasImage0, whole.hasImage0);
}

} // namespace

// A damaged file may state a resolution no picture can carry: it reads, without that resolution.
TEST_F(ReducedTiffTest, AResolutionBeyondAnyWholeNumberIsLeftUnset)
{
    Layout layout;
    layout.width = 64;
    layout.height = 40;
    layout.xResolution = 7e8f; // dots per inch: about 2.8e10 dots per metre
    layout.yResolution = 300;
    const QString path = write(layout);
    ASSERT_FALSE(path.isEmpty());
    const QImage reduced = platform::ReducedTiffReader::read(path, 2);
    ASSERT_EQ(reduced.size(), QSize(32, 20));
    // The x resolution must equal a fresh QImage's default, which shows it was left unset.
    EXPECT_EQ(reduced.dotsPerMeterX(), QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX());
    // 300 dots per inch is 300 × 100 / 2.54 ≈ 11811.02 dots per metre, rounded to 11811.
    EXPECT_EQ(reduced.dotsPerMeterY(), qRound(300 * (100 / 2.54)));
}
