// Where the tiles come from: templates, the environment override, and the provider files that
// keep the map plugin off any server we did not name.
#include "platform/location/ProviderRepository.h"
#include "platform/location/TileSources.h"
#include "support/CaseNames.h"
#include "support/MapTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using platform::MapType;
using platform::ProviderRepository;
using platform::TileSource;
using platform::TileSources;

namespace {

// Tests where map tiles come from: TileSource parses a URL template into validity and an image
// format, TileSources chooses between built-in defaults and a template from an environment
// variable, and ProviderRepository writes one JSON provider file per map-plugin slot. The template
// rows go through fromTemplate only. The TileSourcesTest cases set or clear the variable through a
// maptest::TileUrlOverride before calling current(). The repository cases write to a QTemporaryDir
// and read the files back, checking both a good write and the failures that leave no address.
struct TemplateCase {
    const char* text;
    bool valid;
    const char* format;
};

// The template's text ("empty" for none).
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << (*c.text ? c.text : "empty"); }

class TemplateTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateTest, AcceptsOnlyWebTemplatesWithAllThreePlaceholders)
{
    const TemplateCase& c = GetParam();
    const TileSource s = TileSource::fromTemplate(QString::fromUtf8(c.text));
    EXPECT_EQ(s.isValid(), c.valid) << c.text;
    EXPECT_EQ(s.imageFormat(), QString::fromLatin1(c.format)) << c.text;
}

// The rows accept only http or https with a host, and require each of {z}, {x} and {y} exactly
// once. A literal '%' is refused, and surrounding spaces are trimmed. A .jpeg extension reports
// "jpg", and a template without an extension, such as the query-string form, reports "png".
// Invalid templates still report "png".
INSTANTIATE_TEST_SUITE_P(Templates, TemplateTest,
    ::testing::Values(TemplateCase{"http://127.0.0.1:8080/{z}/{x}/{y}.png", true, "png"},
                      TemplateCase{"https://tiles.example/{z}/{y}/{x}.jpg", true, "jpg"},
                      TemplateCase{"https://tiles.example/t?x={x}&y={y}&z={z}", true, "png"},
                      TemplateCase{"  http://127.0.0.1/{z}/{x}/{y}.jpeg  ", true, "jpg"},
                      TemplateCase{"http://127.0.0.1/{z}/{x}.png", false, "png"},
                      TemplateCase{"http://127.0.0.1/{z}/{x}/{y}/{y}.png", false, "png"},
                      TemplateCase{"ftp://127.0.0.1/{z}/{x}/{y}.png", false, "png"},
                      TemplateCase{"file:///tmp/{z}/{x}/{y}.png", false, "png"},
                      TemplateCase{"/{z}/{x}/{y}.png", false, "png"},
                      TemplateCase{"http:///{z}/{x}/{y}.png", false, "png"},
                      TemplateCase{"http://127.0.0.1/%z/{z}/{x}/{y}.png", false, "png"},
                      TemplateCase{"not a url", false, "png"},
                      TemplateCase{"", false, "png"}),
    testenv::PrintedCaseName());

TEST(TileSourcesTest, DefaultsAreOpenStreetMapOverHttpsWithAttributionForEveryType)
{
    // The override object is made and the variable is cleared straight away, so current() sees no
    // template and must return the defaults.
    maptest::TileUrlOverride saved(QStringLiteral("unused"));
    qunsetenv(TileSources::kEnvironmentVariable);
    const TileSources sources = TileSources::current();
    ASSERT_TRUE(sources.isValid());
    // Each of the three map types gets the same https OpenStreetMap template, the attribution text
    // and a maximum zoom of 19.
    for (MapType type : {MapType::Standard, MapType::Satellite, MapType::Hybrid}) {
        const TileSource& s = sources.forType(type);
        EXPECT_EQ(s.urlTemplate(), QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
        EXPECT_TRUE(s.dataCopyright().contains(QStringLiteral("OpenStreetMap</a> contributors")));
        EXPECT_TRUE(s.mapCopyright().contains(QStringLiteral("https://www.openstreetmap.org/copyright")));
        EXPECT_EQ(s.maximumZoomLevel(), 19);
    }
}

TEST(TileSourcesTest, TheEnvironmentVariableServesEveryType)
{
    maptest::TileUrlOverride url(QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    const TileSources sources = TileSources::current();
    ASSERT_TRUE(sources.isValid());
    for (MapType type : {MapType::Standard, MapType::Satellite, MapType::Hybrid})
        EXPECT_EQ(sources.forType(type).urlTemplate(), QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    // The cache key differs between the override and the defaults, so the two cannot share one
    // key.
    EXPECT_NE(sources.cacheKey(), TileSources::defaults().cacheKey());
}

TEST(TileSourcesTest, ABadEnvironmentTemplateIsNotUsable)
{
    maptest::TileUrlOverride url(QStringLiteral("127.0.0.1/tiles"));
    // A template with no scheme or placeholders makes current() invalid; it does not silently fall
    // back to the defaults.
    EXPECT_FALSE(TileSources::current().isValid());
}

TEST(ProviderRepositoryTest, EverySlotGetsAFileWithOurTemplate)
{
    QTemporaryDir dir;
    // The three templates differ in their path ("s", "a", "h"). The third also swaps y and x and
    // uses jpg, so the files show which source fed each slot.
    const TileSources sources(TileSource::fromTemplate(QStringLiteral("http://127.0.0.1:9/s/{z}/{x}/{y}.png")),
                              TileSource::fromTemplate(QStringLiteral("http://127.0.0.1:9/a/{z}/{x}/{y}.png")),
                              TileSource::fromTemplate(QStringLiteral("http://127.0.0.1:9/h/{z}/{y}/{x}.jpg")));
    // The returned address is a file URL ending in '/', naming the directory itself, so it can
    // serve as a base for the slot files.
    const QString address = ProviderRepository::write(sources, dir.path());
    ASSERT_FALSE(address.isEmpty());
    EXPECT_TRUE(address.startsWith(QStringLiteral("file://")));
    EXPECT_TRUE(address.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QUrl(address).toLocalFile(), dir.path() + QLatin1Char('/'));

    struct Expected {
        const char* slot;
        const char* urlTemplate;
        const char* format;
    };
    // There are seven slots. Street, satellite and terrain take the three sources in order, and
    // the other four repeat the first source. In every file the braces become '%' placeholders,
    // for example {z} becomes %z.
    const Expected expected[] = {
        {"street", "http://127.0.0.1:9/s/%z/%x/%y.png", "png"},  {"satellite", "http://127.0.0.1:9/a/%z/%x/%y.png", "png"},
        {"terrain", "http://127.0.0.1:9/h/%z/%y/%x.jpg", "jpg"}, {"cycle", "http://127.0.0.1:9/s/%z/%x/%y.png", "png"},
        {"transit", "http://127.0.0.1:9/s/%z/%x/%y.png", "png"}, {"night-transit", "http://127.0.0.1:9/s/%z/%x/%y.png", "png"},
        {"hiking", "http://127.0.0.1:9/s/%z/%x/%y.png", "png"},
    };
    for (const Expected& e : expected) {
        // Each slot is written twice, under its plain name and with "-hires" appended, and both
        // copies must hold the same values.
        for (const QString& suffix : {QString(), QStringLiteral("-hires")}) {
            QFile file(dir.filePath(QString::fromLatin1(e.slot) + suffix));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << e.slot;
            const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
            EXPECT_EQ(o.value(QStringLiteral("UrlTemplate")).toString(), QString::fromLatin1(e.urlTemplate)) << e.slot;
            EXPECT_EQ(o.value(QStringLiteral("ImageFormat")).toString(), QString::fromLatin1(e.format)) << e.slot;
            EXPECT_TRUE(o.value(QStringLiteral("MapCopyRight")).isString());
            EXPECT_TRUE(o.value(QStringLiteral("DataCopyRight")).isString());
            EXPECT_TRUE(o.value(QStringLiteral("Enabled")).toBool());
        }
    }
    // Hybrid maps to the terrain slot, which is why the third source appears under "terrain".
    EXPECT_EQ(ProviderRepository::slotFor(MapType::Standard), QStringLiteral("street"));
    EXPECT_EQ(ProviderRepository::slotFor(MapType::Satellite), QStringLiteral("satellite"));
    EXPECT_EQ(ProviderRepository::slotFor(MapType::Hybrid), QStringLiteral("terrain"));
}

TEST(ProviderRepositoryTest, WritesNothingForUnusableSources)
{
    QTemporaryDir dir;
    // An invalid set of sources gives an empty address and leaves the directory with no files at
    // all.
    EXPECT_TRUE(ProviderRepository::write(TileSources::everyTypeFrom(QStringLiteral("nope")), dir.path()).isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ProviderRepositoryTest, AFolderThatCannotBeWrittenGivesNoAddress)
{
    QTemporaryDir dir;
    // A plain file named "file" sits where a directory is needed, so the path "file/sub" cannot be
    // created, and write must return an empty address.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(ProviderRepository::write(TileSources::defaults(), dir.filePath(QStringLiteral("file/sub"))).isEmpty());
}

} // namespace
