/*
 * Tests for MetadataFlattener. Nested PropertyDictionary trees are built in memory and handed to
 * TuoKuvat, and the flattened EfixTiedot items are compared as "group / key = value" lines. Whole
 * files go through TuoTiedot: an empty path, a non-image, a missing file, a two-page TIFF written
 * here with libtiff, and a JPEG fixture with IPTC times. TypeMismatchExceptionVaroitus must stay
 * empty unless an array element cannot be turned into text, in which case it holds a fixed
 * warning.
 */
#include "info/MetadataFlattener.h"

#include "platform/imaging/PropertyDictionary.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <vector>

using platform::PropertyDictionary;
using platform::PropertyDictionaryPtr;

namespace {

// Builds a fresh dictionary whose keys are read as Latin-1, so one instance can be placed as a
// nested value in several spots, as inner is below.
std::shared_ptr<PropertyDictionary> dictionary(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    auto d = std::make_shared<PropertyDictionary>();
    for (const auto& entry : entries) d->values.insert(QString::fromLatin1(entry.first), entry.second);
    return d;
}

// A nested group is stored as a QVariant holding a PropertyDictionaryPtr, which is the form the
// flattener descends into.
QVariant group(const std::shared_ptr<PropertyDictionary>& d)
{
    return QVariant::fromValue(PropertyDictionaryPtr(d));
}

// "group / key = value" lines of the items, in collection order.
QStringList lines(const MetadataFlattener& flattener)
{
    QStringList out;
    for (const EfixLuokka& item : flattener.EfixTiedot) {
        // An invalid QVariant, meaning a key with a nil value, becomes "<nil>" so that its item
        // still shows as a line. Byte arrays are replaced by "<bytes>" so raw bytes never reach
        // the compared text.
        QString value = item.Value.isValid() ? item.Value.toString() : QStringLiteral("<nil>");
        if (item.Value.type() == QVariant::ByteArray) value = QStringLiteral("<bytes>");
        out << item.IsanNimi + QStringLiteral(" / ") + item.Key.toString() + QStringLiteral(" = ") + value;
    }
    return out;
}

} // namespace

// Depth first: a nested group's items at its key's place, under its own key; the outer key makes
// no item; arrays joined with "  |  " without their dictionaries; nil still gives an item; the
// typed values stay typed.
TEST(MetadataFlattenerTest, FlattensDepthFirstUnderTheInnermostGroup)
{
    // inner is used twice: inside Mixed's array, where it is dropped from the joined text, and as
    // Nested, where it is expanded.
    const auto inner = dictionary({{"Deep", qlonglong(7)}});
    const auto exif = dictionary({
        {"FNumber", 2.8},
        {"ISOSpeedRatings", QVariantList{qlonglong(100)}},
        {"Mixed", QVariantList{qlonglong(1), group(inner), QStringLiteral("x"), 0.5}},
        {"Nested", group(inner)},
        {"Nothing", QVariantList{}},
    });
    const auto image = dictionary({
        {"ColorModel", QStringLiteral("RGB")},
        {"Missing", QVariant()},
        {"PixelWidth", qlonglong(600)},
        {"Raw", QByteArray("\x00\x01", 2)},
        {"{Exif}", group(exif)},
    });
    MetadataFlattener flattener;
    // Two top-level dictionaries are given, and both list under "Image". The second one's
    // PixelWidth 8 comes after every item of the first, including its {Exif} group.
    flattener.TuoKuvat({image, dictionary({{"PixelWidth", qlonglong(8)}})});
    // Traced: Mixed's list is 1, inner, "x", 0.5 and gives "1  |  x  |  0.5", with inner left out.
    // Nested yields "Nested / Deep = 7" in Nested's place, with no "{Exif} / Nested" item. The
    // empty list Nothing still gives an item, with empty text.
    EXPECT_EQ(lines(flattener), (QStringList{
                                    "Image / ColorModel = RGB",
                                    "Image / Missing = <nil>",
                                    "Image / PixelWidth = 600",
                                    "Image / Raw = <bytes>",
                                    "{Exif} / FNumber = 2.8",
                                    "{Exif} / ISOSpeedRatings = 100",
                                    "{Exif} / Mixed = 1  |  x  |  0.5",
                                    "Nested / Deep = 7",
                                    "{Exif} / Nothing = ",
                                    "Image / PixelWidth = 8",
                                }));
    // Index 2 is Image / PixelWidth and index 4 is {Exif} / FNumber. Numbers keep their QVariant
    // type instead of being turned into text.
    EXPECT_EQ(flattener.EfixTiedot[2].Value.type(), QVariant::LongLong);
    EXPECT_EQ(flattener.EfixTiedot[4].Value.type(), QVariant::Double);
    EXPECT_TRUE(flattener.TypeMismatchExceptionVaroitus.isEmpty());
}

// An element that cannot be a text stops its own dictionary only: what came before stays, the
// rest of that dictionary is skipped, the outer one goes on, and the warning is set.
TEST(MetadataFlattenerTest, AnElementThatIsNoTextStopsItsDictionaryAndWarns)
{
    // Each case puts its non-text element second in B's array, after a plain number.
    const struct {
        const char* name;
        QVariant element;
    } cases[] = {
        {"array in an array", QVariantList{qlonglong(1)}},
        {"bytes in an array", QByteArray("ab")},
        {"other type in an array", QSize(1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exif = dictionary({
            {"A", qlonglong(1)},
            {"B", QVariantList{qlonglong(2), c.element}},
            {"C", qlonglong(3)},
        });
        const auto image = dictionary({{"PixelHeight", qlonglong(5)}, {"Z", qlonglong(9)}, {"{Exif}", group(exif)}});
        MetadataFlattener flattener;
        flattener.TuoKuvat({image});
        // A and the Image keys before {Exif} are listed. B, whose element fails, and C, which
        // follows it, give no items.
        EXPECT_EQ(lines(flattener), (QStringList{"Image / PixelHeight = 5", "Image / Z = 9", "{Exif} / A = 1"}));
        EXPECT_EQ(flattener.TypeMismatchExceptionVaroitus, QStringLiteral("The efix info may be partly corrupted!"));
    }
}

// None of these inputs adds an item or sets the warning, and SijoitaEfixTieto with a null
// dictionary adds nothing.
TEST(MetadataFlattenerTest, FilesThatGiveNothing)
{
    MetadataFlattener flattener;
    flattener.TuoTiedot(QString());
    flattener.TuoTiedot(testenv::fixture(QStringLiteral("README.md")));
    flattener.TuoTiedot(testenv::fixture(QStringLiteral("no-such-file.jpg")));
    flattener.SijoitaEfixTieto(QStringLiteral("Image"), nullptr);
    EXPECT_TRUE(flattener.EfixTiedot.isEmpty());
    EXPECT_TRUE(flattener.TypeMismatchExceptionVaroitus.isEmpty());
}

// A multi-page TIFF lists every page under "Image", keys that the pages share once per page.
TEST(MetadataFlattenerTest, EveryImageOfTheFileIsListed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.tif"));
    // Opened for writing; each loop pass writes one 8-bit grey page, 2 rows high, first 8 and then
    // 4 pixels wide, both with the same Software tag.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(tif);
    for (const int width : {8, 4}) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_SOFTWARE, "page test");
        std::vector<unsigned char> row(static_cast<size_t>(width), 100);
        for (int y = 0; y < 2; ++y) TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
        // Ends the current page so that the next pass starts a second directory in the same file.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);

    MetadataFlattener flattener;
    flattener.TuoTiedot(path);
    QStringList widths;
    int software = 0;
    for (const EfixLuokka& item : flattener.EfixTiedot) {
        if (item.IsanNimi == QLatin1String("Image") && item.Key.toString() == QLatin1String("PixelWidth"))
            widths << item.PalautaArvo();
        if (item.Key.toString() == QLatin1String("Software")) ++software;
    }
    // Both pages are listed in page order, and their shared Software key appears once per page
    // rather than once per file.
    EXPECT_EQ(widths, (QStringList{"8", "4"}));
    EXPECT_EQ(software, 2);
    // TietovarastoImage holds the dictionary of the last page read, which has width 4.
    ASSERT_TRUE(flattener.TietovarastoImage);
    EXPECT_EQ(flattener.TietovarastoImage->values.value(QStringLiteral("PixelWidth")).toInt(), 4);
}

// The IPTC values listed are those the file stores: a time without a zone is shown as "132723",
// as the list's value text, not with the "+0000" exiv2's decoding adds.
TEST(MetadataFlattenerTest, ListsIptcTimesAsStored)
{
    MetadataFlattener flattener;
    flattener.TuoTiedot(testenv::fixture(QStringLiteral("jpeg_iptc_xmp_as_stored.jpg")));
    const QStringList listed = lines(flattener);
    // On failure, the whole listing is printed to show what was produced instead.
    EXPECT_TRUE(listed.contains(QStringLiteral("{IPTC} / TimeCreated = 132723"))) << listed.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("{IPTC} / DigitalCreationTime = 132723")));
    // PalautaArvo on the item must give the same stored text as the listing.
    for (const EfixLuokka& item : flattener.EfixTiedot) {
        if (item.Key.toString() == QLatin1String("TimeCreated")) {
            EXPECT_EQ(item.PalautaArvo(), QStringLiteral("132723"));
        }
    }
}
