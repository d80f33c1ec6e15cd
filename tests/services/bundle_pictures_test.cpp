/*
 * Checks each picture accessor: it returns a picture of its own size with an alpha channel,
 * toolbar icons are drawn in grey, and NamedPictures::load returns the same pixels by name. Each
 * accessor asks the NamedPictures loader once and then returns the cached image, which loadCount
 * and cacheKey reveal. Tests swap in a loader with setLoaderForTests to record the names asked
 * for, make a picture missing (not cached, asked for again next call) or make the lookup throw
 * (passed to the caller). SetUp and TearDown restore the resource loader and empty the caches, so
 * each test starts with nothing cached.
 */
#include "services/BundlePictures.h"

#include "platform/shell/NamedPictures.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

// The name is what the accessor asks the loader for, and size is the expected pixel size.
struct PictureCase {
    const char* name;
    QImage (*accessor)();
    QSize size;
};

// The 32×32 entries count as toolbar icons and the 400×300 one as the hint. The missing-picture
// test keeps its keys aligned with this order.
const PictureCase kPictures[] = {
    {"AboutIkoni", &AboutIkoni, QSize(64, 64)},
    {"TiputaKuvaV2", &TiputaKuvaV2, QSize(400, 300)},
    {"UusiDokumenttiLM", &UusiDokumenttiLM, QSize(32, 32)},
    {"AvaaKansioLM", &AvaaKansioLM, QSize(32, 32)},
    {"TallennaValintaLM", &TallennaValintaLM, QSize(32, 32)},
    {"PoistaValintaLM", &PoistaValintaLM, QSize(32, 32)},
    {"SuurennusLM", &SuurennusLM, QSize(32, 32)},
    {"Info1LM", &Info1LM, QSize(32, 32)},
};

// Share of the pixels that the drawing covers at all.
double coveredShare(const QImage& picture)
{
    // A pixel counts as covered if its alpha is above zero. For example, 100 covered pixels of a
    // 32×32 picture give 100 / 1024 ≈ 0.098.
    int covered = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0) ++covered;
    return double(covered) / (picture.width() * picture.height());
}

class BundlePicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NamedPictures::setLoaderForTests(nullptr);
        resetBundlePictureCachesForTests();
    }
    void TearDown() override
    {
        platform::NamedPictures::setLoaderForTests(nullptr);
        resetBundlePictureCachesForTests();
    }
};

TEST_F(BundlePicturesTest, EachPictureLoadsAtItsOwnSizeOnTransparentBackground)
{
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.name);
        const QImage picture = c.accessor();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_TRUE(picture.hasAlphaChannel());
        // Something is drawn, but the drawing does not fill its square: the window shows through.
        const double share = coveredShare(picture);
        // For a 32×32 picture, this needs at least 52 and at most 921 of the 1024 pixels covered.
        EXPECT_GT(share, 0.05);
        EXPECT_LT(share, 0.9);
        // The loader hands out the same pixels as the accessor.
        EXPECT_EQ(platform::NamedPictures::load(QLatin1String(c.name)), picture);
    }
}

TEST_F(BundlePicturesTest, ToolbarIconsAreDarkGreyLinesAndTheHintIsMidGrey)
{
    for (const PictureCase& c : kPictures) {
        if (QLatin1String(c.name) == QLatin1String("AboutIkoni")) continue;
        SCOPED_TRACE(c.name);
        // Converting to ARGB32 gives unpremultiplied pixel values, so the channels compare
        // directly. Pixels that are not fully opaque are then skipped.
        const QImage picture = c.accessor().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                if (qAlpha(p) != 255) continue;
                ++opaque;
                // Grey: no colour cast; dark for the toolbar, mid grey for the hint.
                EXPECT_EQ(qRed(p), qGreen(p));
                EXPECT_EQ(qGreen(p), qBlue(p));
                // The size picks the rule: 32×32 icons must have grey below 0x60, and the only
                // other picture left after skipping AboutIkoni must be above 0x80.
                if (c.size == QSize(32, 32))
                    EXPECT_LT(qGray(p), 0x60);
                else
                    EXPECT_GT(qGray(p), 0x80);
            }
        }
        // This ensures the colour checks ran on at least one pixel.
        EXPECT_GT(opaque, 0);
    }
}

TEST_F(BundlePicturesTest, SecondCallReturnsTheCachedPictureWithoutLoading)
{
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.name);
        const int before = platform::NamedPictures::loadCount();
        const QImage first = c.accessor();
        const QImage second = c.accessor();
        const QImage third = c.accessor();
        // Three calls and one load: the first call loads and the other two come from the cache. An
        // equal cacheKey means the same shared image data.
        EXPECT_EQ(platform::NamedPictures::loadCount(), before + 1);
        EXPECT_EQ(first.cacheKey(), second.cacheKey());
        EXPECT_EQ(first.cacheKey(), third.cacheKey());
    }
}

TEST_F(BundlePicturesTest, AccessorAsksForExactlyItsOwnName)
{
    QStringList asked;
    // The recording loader returns a 4×4 black image. Because SetUp emptied the caches, each
    // accessor's first call reaches it, and its second call is answered from the cache.
    platform::NamedPictures::setLoaderForTests([&asked](const QString& name) {
        asked << name;
        QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        return picture;
    });
    for (const PictureCase& c : kPictures) {
        asked.clear();
        c.accessor();
        c.accessor();
        EXPECT_EQ(asked, QStringList{QLatin1String(c.name)});
    }
}

TEST_F(BundlePicturesTest, MissingPictureIsAskedForAgainAndOthersStayCached)
{
    for (const PictureCase& missing : kPictures) {
        SCOPED_TRACE(missing.name);
        resetBundlePictureCachesForTests();
        platform::NamedPictures::setLoaderForTests(nullptr);
        // The other seven are loaded from the resources and cached.
        std::vector<qint64> keys;
        for (const PictureCase& c : kPictures)
            keys.push_back(&c == &missing ? 0 : c.accessor().cacheKey());

        // From now on the resources have nothing at all.
        platform::NamedPictures::setLoaderForTests([](const QString&) { return QImage(); });
        int before = platform::NamedPictures::loadCount();
        EXPECT_TRUE(missing.accessor().isNull());
        EXPECT_TRUE(missing.accessor().isNull());
        // A null result is not cached, so each of the two calls loads again.
        EXPECT_EQ(platform::NamedPictures::loadCount(), before + 2);

        before = platform::NamedPictures::loadCount();
        for (size_t i = 0; i < std::size(kPictures); ++i) {
            if (&kPictures[i] == &missing) continue;
            const QImage picture = kPictures[i].accessor();
            EXPECT_FALSE(picture.isNull()) << kPictures[i].name;
            EXPECT_EQ(picture.cacheKey(), keys[i]) << kPictures[i].name;
        }
        // The other seven are answered from the cache with unchanged keys, and the empty loader is
        // never asked.
        EXPECT_EQ(platform::NamedPictures::loadCount(), before);

        // Once the picture is there again, the next call finds it and keeps it.
        platform::NamedPictures::setLoaderForTests(nullptr);
        const QImage found = missing.accessor();
        ASSERT_FALSE(found.isNull());
        before = platform::NamedPictures::loadCount();
        EXPECT_EQ(missing.accessor().cacheKey(), found.cacheKey());
        EXPECT_EQ(platform::NamedPictures::loadCount(), before);
    }
}

TEST_F(BundlePicturesTest, FailingLookupPassesToCallerAndLeavesSlotAsItWas)
{
    const QImage cached = SuurennusLM();
    ASSERT_FALSE(cached.isNull());
    platform::NamedPictures::setLoaderForTests([](const QString&) -> QImage { throw std::runtime_error("lookup failed"); });
    // The exception reaches the caller each time, and the second throw shows the failed lookup
    // cached nothing.
    EXPECT_THROW(Info1LM(), std::runtime_error);
    EXPECT_THROW(Info1LM(), std::runtime_error);
    // A cached picture is not looked up again, so the failure does not touch it.
    EXPECT_EQ(SuurennusLM().cacheKey(), cached.cacheKey());

    platform::NamedPictures::setLoaderForTests(nullptr);
    // After the resource loader is restored, the same slot takes a real load.
    EXPECT_FALSE(Info1LM().isNull());
}

TEST_F(BundlePicturesTest, UnknownNameGivesNullPicture)
{
    EXPECT_TRUE(platform::NamedPictures::load(QStringLiteral("EiOleKuvaa")).isNull());
    // Lookup is case-sensitive, so the lower-case spelling of an existing name is not found. An
    // empty name also gives a null picture.
    EXPECT_TRUE(platform::NamedPictures::load(QStringLiteral("info1lm")).isNull());
    EXPECT_TRUE(platform::NamedPictures::load(QString()).isNull());
}

} // namespace
