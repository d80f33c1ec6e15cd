#pragma once

// Helpers shared by the tests of the file writers: pictures with known pixels, a simulated full
// disk, and checks that a failed write left the folder as it was.

#include <QByteArray>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <sys/resource.h>

namespace writetest {

// While alive, no file of this process can grow beyond `bytes`: a write past it fails with EFBIG,
// which the writers see exactly as a full disk. Works for root too, unlike permission bits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// Opaque colours that vary in x and y.
inline QImage gradientPicture(int width = 40, int height = 30)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / (width - 1), (y * 255) / (height - 1), (x * 7 + y * 13) % 256));
    return image;
}

// Noise that compresses badly, so that an encoder writes well past a small size limit. The pixels
// take 256 colours only, so that a GIF encoder need not reduce them.
inline QImage noisePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t c = state >> 24;
            image.setPixel(x, y, qRgb(c, (c * 97) & 0xff, (c * 181) & 0xff));
        }
    return image;
}

// Straight alpha that varies across the picture, with some fully transparent pixels.
inline QImage translucentPicture(int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 10) % 256, (y * 15) % 256, 200, (x * 255) / (width - 1)));
    return image;
}

// An ICC profile of `bytes` bytes (at least that of Qt's sRGB profile) for the colour space space
// ("RGB ", "GRAY", "CMYK"): Qt's sRGB profile with that signature, its declared size made bytes, and
// the room after its tags filled with a pattern, as large profiles carry tables a reader may skip.
inline QByteArray iccProfile(int bytes, const char* space = "RGB ")
{
    QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    for (int i = profile.size(); i < bytes; ++i) profile.append(static_cast<char>(i * 7 + 3));
    for (int i = 0; i < 4; ++i) {
        profile[i] = static_cast<char>((static_cast<quint32>(profile.size()) >> (24 - 8 * i)) & 0xff);
        profile[16 + i] = space[i];
    }
    return profile;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

// Every entry of a folder, hidden ones included.
inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The largest difference of one colour channel between two pictures of the same size, or 256 when
// their sizes differ.
inline int maxChannelError(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// A folder holding one existing file, which a failed write must leave byte-for-byte as it was and
// without a temporary file beside it.
class ExistingTargetTest : public ::testing::Test {
protected:
    explicit ExistingTargetTest(const char* fileName) : fileName_(QLatin1String(fileName)) {}
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath(fileName_);
        ASSERT_TRUE(writeAll(target, original));
    }
    void expectTargetUntouched()
    {
        EXPECT_EQ(readAll(target), original);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{fileName_});
    }
    QTemporaryDir dir;
    QString target;
    const QByteArray original = QByteArray("the old file, which must survive");

private:
    QString fileName_;
};

// The test name of a case whose parameter is a type identifier: "public.jpeg" gives "public_jpeg".
inline std::string typeIdentifierTestName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

} // namespace writetest
