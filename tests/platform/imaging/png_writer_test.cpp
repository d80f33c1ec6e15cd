/*
 * Checks that PngWriter round-trips pixels and alpha, leaves an existing file and its folder
 * untouched when a write fails, writes a pHYs chunk only for Resolution::Picture, and puts a
 * matching ICC profile into a single iCCP chunk right after IHDR. The local helpers read the
 * written bytes by walking the chunk list. Each chunk costs 12 bytes plus its data: 4 for the
 * big-endian length, 4 for the type and 4 for the CRC. The walk starts at byte 8, past the
 * signature.
 */
#include "platform/imaging/PngWriter.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

using platform::PngWriter;
using namespace writetest;

namespace {

TEST(PngWriter, PixelsAndAlphaRoundTrip)
{
    QTemporaryDir dir;
    for (const QImage& picture : {gradientPicture(), translucentPicture()}) {
        const QString path = dir.filePath(QStringLiteral("out.png"));
        ASSERT_TRUE(PngWriter::write(picture, path));
        const QImage back(path);
        // The file is read back as ARGB32 exactly when the source has an alpha channel, and its
        // channels must match exactly.
        EXPECT_EQ(back.format() == QImage::Format_ARGB32, picture.hasAlphaChannel());
        EXPECT_EQ(maxChannelError(back.convertToFormat(QImage::Format_ARGB32), picture), 0);
    }
    // Only the target is left in the folder, with nothing extra beside it.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("out.png")});
}

TEST(PngWriter, AFailureLeavesTheExistingFileAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("existing.png"));
    // The old bytes are the reference that every failed write below must leave in place.
    const QByteArray original("the old file, which must survive");
    ASSERT_TRUE(writeAll(target, original));

    {
        FileSizeLimit limit(8192);
        QString error;
        // Under FileSizeLimit(8192) the 300x300 noise picture is expected to fail, and the error
        // text must not be empty.
        EXPECT_FALSE(PngWriter::write(noisePicture(300, 300), target, PngWriter::Resolution::Picture, &error));
        EXPECT_FALSE(error.isEmpty()) << "a failure says what failed";
    }
    // The end of the file is written last.
    const QString probe = dir.filePath(QStringLiteral("probe.png"));
    ASSERT_TRUE(PngWriter::write(gradientPicture(200, 100), probe));
    // The probe's full size sets the next limit: fullSize-1 lets through every byte but the last
    // one.
    const qint64 fullSize = QFileInfo(probe).size();
    ASSERT_TRUE(QFile::remove(probe));
    {
        FileSizeLimit limit(static_cast<rlim_t>(fullSize - 1));
        EXPECT_FALSE(PngWriter::write(gradientPicture(200, 100), target));
    }
    // A null picture fails.
    EXPECT_FALSE(PngWriter::write(QImage(), target));
    QString error;
    // The target is a regular file, so a path inside it cannot be created.
    EXPECT_FALSE(PngWriter::write(gradientPicture(), target + QStringLiteral("/inside.png"), PngWriter::Resolution::Picture, &error));
    EXPECT_FALSE(error.isEmpty());

    // After all four failures the old bytes are intact and no extra files remain.
    EXPECT_EQ(readAll(target), original);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("existing.png")});
}

// The pHYs chunks of a PNG file (the chunk that holds its resolution).
int resolutionChunks(const QByteArray& png)
{
    int count = 0;
    for (int at = 8; at + 12 <= png.size();) {
        const auto* b = reinterpret_cast<const uchar*>(png.constData() + at);
        // The length is read big-endian from the first four bytes of the chunk.
        const int length = static_cast<int>((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]);
        if (png.mid(at + 4, 4) == "pHYs") ++count;
        at += 12 + length;
    }
    return count;
}

struct ResolutionCase {
    const char* name;
    int dotsPerMeter;  // the picture's own; 0 leaves the framework's default
    PngWriter::Resolution resolution;
    // The expected number of pHYs chunks.
    int chunks;
};

void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }

class PngResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(PngResolution, IsWrittenOnlyWhenAskedFor)
{
    const ResolutionCase& c = GetParam();
    QImage picture = translucentPicture();
    // With 0 the picture keeps the framework's default resolution.
    if (c.dotsPerMeter > 0) {
        picture.setDotsPerMeterX(c.dotsPerMeter);
        picture.setDotsPerMeterY(c.dotsPerMeter);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.png"));
    ASSERT_TRUE(PngWriter::write(picture, path, c.resolution));
    EXPECT_EQ(resolutionChunks(readAll(path)), c.chunks);
    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(maxChannelError(back.convertToFormat(QImage::Format_ARGB32), picture), 0);
    // The resolution can only be compared when a pHYs chunk was written.
    if (c.chunks == 1) {
        EXPECT_EQ(back.dotsPerMeterX(), picture.dotsPerMeterX());
    }
}

// Only Resolution::Picture writes the chunk. The None cases cover a high, a default and a low
// source resolution, and every one of them must give zero chunks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngResolution,
    ::testing::Values(ResolutionCase{"PictureAt600ppi", 23622, PngWriter::Resolution::Picture, 1},
                      ResolutionCase{"NoneFromA600ppiPicture", 23622, PngWriter::Resolution::None, 0},
                      ResolutionCase{"NoneFromAScreenPicture", 0, PngWriter::Resolution::None, 0},
                      ResolutionCase{"NoneFromA25ppiPicture", 1000, PngWriter::Resolution::None, 0}),
    [](const ::testing::TestParamInfo<ResolutionCase>& info) { return std::string(info.param.name); });

// The chunk types of a PNG file in order, and the profile of its iCCP chunk inflated with zlib.
QStringList chunkTypes(const QByteArray& png, QByteArray* profile)
{
    QStringList types;
    int at = 8;
    while (at + 12 <= png.size()) {
        const auto* b = reinterpret_cast<const uchar*>(png.constData() + at);
        const int length = static_cast<int>((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]);
        // Unlike resolutionChunks, the walk stops at a negative length or a chunk that runs past
        // the end.
        if (length < 0 || at + 12 + length > png.size()) break;
        const QByteArray type = png.mid(at + 4, 4);
        types << QString::fromLatin1(type);
        if (type == "iCCP") {
            const QByteArray body = png.mid(at + 8, length);
            const int nameEnd = body.indexOf('\0');
            const QByteArray stream = body.mid(nameEnd + 2);  // after the name, its zero and the method
            // Only when uncompress returns Z_OK is *profile set; any other result leaves it as the
            // caller passed it.
            QByteArray out(4 * 1024 * 1024, '\0');
            uLongf size = static_cast<uLongf>(out.size());
            if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
                           static_cast<uLong>(stream.size()))
                == Z_OK)
                *profile = out.left(static_cast<int>(size));
        }
        at += 12 + length;
    }
    return types;
}

// The profile goes into one iCCP chunk right after IHDR when it fits the data (RGB for colour,
// grey for grey pictures); the picture's own colour space is never written besides it.
TEST(PngWriter, EmbedsAProfileThatFitsTheDataInAnIccpChunk)
{
    QTemporaryDir dir;
    // A grey picture can take only a GRAY profile, and an RGB picture only an RGB one.
    QImage grey = gradientPicture(40, 30).convertToFormat(QImage::Format_Grayscale8);
    QImage tagged = gradientPicture(40, 30);
    tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    struct Case {
        const char* name;
        QImage picture;
        QByteArray profile;
        bool embedded;
    };
    const Case cases[] = {
        {"RGB", gradientPicture(40, 30), iccProfile(200000), true},
        {"RGB with a colour space of its own", tagged, iccProfile(3000), true},
        {"grey picture, grey profile", grey, iccProfile(3000, "GRAY"), true},
        {"grey picture, RGB profile", grey, iccProfile(3000), false},
        {"RGB picture, CMYK profile", gradientPicture(40, 30), iccProfile(3000, "CMYK"), false},
        {"RGB picture with a colour space, no profile", tagged, QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("out.png"));
        QString error;
        ASSERT_TRUE(PngWriter::write(c.picture, path, PngWriter::Resolution::None, &error, c.profile)) << error.toStdString();
        QByteArray profile;
        const QStringList types = chunkTypes(readAll(path), &profile);
        // IHDR, at least one IDAT and IEND make three chunks at the least.
        ASSERT_GE(types.size(), 3);
        EXPECT_EQ(types.first(), QStringLiteral("IHDR"));
        EXPECT_EQ(types.count(QStringLiteral("iCCP")), c.embedded ? 1 : 0);
        // Even the picture tagged AdobeRgb gets no sRGB, gAMA or cHRM chunk.
        EXPECT_FALSE(types.contains(QStringLiteral("sRGB")) || types.contains(QStringLiteral("gAMA"))
                     || types.contains(QStringLiteral("cHRM")));
        // Resolution::None was passed, so there is no pHYs.
        EXPECT_FALSE(types.contains(QStringLiteral("pHYs")));
        if (c.embedded) {
            // The iCCP chunk must come directly after IHDR, and it must inflate to exactly the
            // profile that was given.
            EXPECT_EQ(types.at(1), QStringLiteral("iCCP"));
            EXPECT_EQ(profile, c.profile);
        }
        // The pixels come back unchanged whether or not a profile was embedded.
        EXPECT_EQ(maxChannelError(QImage(path).convertToFormat(QImage::Format_ARGB32),
                                  c.picture.convertToFormat(QImage::Format_ARGB32)),
                  0);
    }
}

} // namespace
