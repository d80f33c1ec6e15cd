/*
 * Tests how ExifProperties::build turns exiv2 Exif data into property groups (exif, gps, tiff and
 * the two maker-note groups). Each group is a dictionary of values under the reader's names, plus
 * exivKeys, which maps each name back to the exiv2 key it came from. The file also tests how
 * PropertyValue::kindOf classifies a QVariant, and how MetadataReader::read gives one dictionary
 * per GIF frame. Most tests build ExifData in memory, call build once, and check only the groups
 * and names they set up; the GIF test writes a small file first.
 */
#include "platform/imaging/ExifProperties.h"
#include "platform/imaging/MetadataReader.h"
#include "platform/imaging/PropertyValueKind.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using platform::ExifProperties;
using platform::PropertyDictionary;
using platform::PropertyDictionaryPtr;
using platform::PropertyValue;
using platform::PropertyValueKind;

namespace {

// Builds the groups from a single datum holding stamp under the GPS time stamp key and returns the
// gps group's entry under key. The result is an invalid QVariant when build makes no gps group or
// the group lacks the entry; the cases below read that as "no time stamp".
QVariant gpsEntry(const Exiv2::Value& stamp, const char* key = "TimeStamp")
{
    Exiv2::ExifData data;
    data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSTimeStamp"), &stamp);
    const ExifProperties::Groups groups = ExifProperties::build(data);
    return groups.gps ? groups.gps->values.value(QString::fromLatin1(key)) : QVariant();
}

} // namespace

// The GPS time stamp is three rationals (hours, minutes, seconds). Parts that no clock shows
// (an unbounded numerator, a negative denominator, NaN, infinity) give no time stamp at all.
TEST(ExifPropertiesTest, GpsTimeStampOnlyFromPartsWithinAClock)
{
    // A case names the parts, the exiv2 value that holds them, and the text expected from them.
    struct Case {
        const char* name;
        std::shared_ptr<Exiv2::Value> value;
        const char* expected;  // nullptr: no entry
    };
    // The three lambdas put the same three parts into each exiv2 type a time stamp may arrive as:
    // unsigned rationals, signed rationals and doubles. That lets the range checks meet each
    // type's own edge values, such as a negative denominator or NaN.
    const auto unsignedParts = [](Exiv2::URational h, Exiv2::URational m, Exiv2::URational s) {
        auto v = std::make_shared<Exiv2::URationalValue>();
        v->value_ = {h, m, s};
        return std::shared_ptr<Exiv2::Value>(v);
    };
    const auto signedParts = [](Exiv2::Rational h, Exiv2::Rational m, Exiv2::Rational s) {
        auto v = std::make_shared<Exiv2::RationalValue>();
        v->value_ = {h, m, s};
        return std::shared_ptr<Exiv2::Value>(v);
    };
    const auto doubles = [](double h, double m, double s) {
        auto v = std::make_shared<Exiv2::DoubleValue>();
        v->value_ = {h, m, s};
        return std::shared_ptr<Exiv2::Value>(v);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Worked values: 725/100 seconds is 7.25, so the second case reads "15:12:07.25". Sixty
    // seconds is accepted as the last second of the day, while 24 hours or 60 minutes is rejected.
    // 4294967295 is the largest 32-bit unsigned numerator.
    const Case cases[] = {
        {"plain", unsignedParts({14, 1}, {50, 1}, {1, 1}), "14:50:01"},
        {"fractional seconds", unsignedParts({15, 1}, {12, 1}, {725, 100}), "15:12:07.25"},
        {"last second of the day", unsignedParts({23, 1}, {59, 1}, {60, 1}), "23:59:60"},
        {"4294967295 hours", unsignedParts({4294967295u, 1}, {0, 1}, {0, 1}), nullptr},
        {"24 hours", unsignedParts({24, 1}, {0, 1}, {0, 1}), nullptr},
        {"60 minutes", unsignedParts({1, 1}, {60, 1}, {0, 1}), nullptr},
        {"negative denominator", signedParts({1, -1}, {0, 1}, {0, 1}), nullptr},
        {"negative seconds", signedParts({1, 1}, {0, 1}, {-5, 1}), nullptr},
        {"NaN", doubles(nan, 0, 0), nullptr},
        {"infinite seconds", doubles(1, 2, inf), nullptr},
        {"minus infinity", doubles(-inf, 0, 0), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant entry = gpsEntry(*c.value);
        // Rejected cases must give no entry at all, not an empty string; on failure the message
        // shows what text the case produced.
        if (c.expected) EXPECT_EQ(entry.toString(), QString::fromLatin1(c.expected));
        else EXPECT_FALSE(entry.isValid()) << entry.toString().toStdString();
    }
}

// Every datum is set by tag number and IFD name rather than by key name, so the expected names can
// only come from build's own mapping of tag numbers.
TEST(ExifPropertiesTest, KeysComeFromTheTagNumbers)
{
    Exiv2::ExifData data;
    data[Exiv2::ExifKey(0x8827, "Photo").key()] = uint16_t(125);
    data[Exiv2::ExifKey(0xa405, "Photo").key()] = uint16_t(28);
    data[Exiv2::ExifKey(0xa000, "Photo").key()] = Exiv2::DataValue(reinterpret_cast<const Exiv2::byte*>("0100"), 4);
    data[Exiv2::ExifKey(0x0011, "GPSInfo").key()] = Exiv2::URational(93, 2);
    data[Exiv2::ExifKey(0x010f, "Image").key()] = std::string("Acme");
    const ExifProperties::Groups groups = ExifProperties::build(data);
    ASSERT_TRUE(groups.exif && groups.gps && groups.tiff);
    // A single uint16 under this name comes back as a one-element list, while the 35 mm focal
    // length arrives as a plain number; build decides the shape per name, not by the stored type.
    EXPECT_EQ(groups.exif->values.value(QStringLiteral("ISOSpeedRatings")).toList(), QVariantList{qlonglong(125)});
    EXPECT_EQ(groups.exif->values.value(QStringLiteral("FocalLenIn35mmFilm")).toLongLong(), 28);
    EXPECT_EQ(groups.exif->values.value(QStringLiteral("FlashPixVersion")).toList(), (QVariantList{qlonglong(1), qlonglong(0)}));
    // The rational 93/2 comes out as the double 46.5.
    EXPECT_DOUBLE_EQ(groups.gps->values.value(QStringLiteral("ImgDirection")).toDouble(), 46.5);
    EXPECT_EQ(groups.tiff->values.value(QStringLiteral("Make")).toString(), QStringLiteral("Acme"));
    EXPECT_EQ(groups.exif->exivKeys.value(QStringLiteral("ISOSpeedRatings")), QString::fromStdString(Exiv2::ExifKey(0x8827, "Photo").key()));
}

// One row per kind, including the empty and null forms. A null dictionary pointer counts as
// Missing, while empty text, bytes and lists keep their kinds. A QStringList counts as Array, and
// a type with no kind of its own, such as QSize, falls to Other.
TEST(PropertyValueKindTest, SaysWhatKindAValueIs)
{
    auto nested = std::make_shared<PropertyDictionary>();
    const struct {
        const char* name;
        QVariant value;
        PropertyValueKind kind;
    } cases[] = {
        {"nothing", QVariant(), PropertyValueKind::Missing},
        {"null group", QVariant::fromValue(PropertyDictionaryPtr()), PropertyValueKind::Missing},
        {"whole number", QVariant(qlonglong(3)), PropertyValueKind::Number},
        {"int", QVariant(3), PropertyValueKind::Number},
        {"real", QVariant(0.004), PropertyValueKind::Number},
        {"Boolean", QVariant(true), PropertyValueKind::Boolean},
        {"text", QVariant(QStringLiteral("Canon")), PropertyValueKind::Text},
        {"empty text", QVariant(QString()), PropertyValueKind::Text},
        {"bytes", QVariant(QByteArray("\x01\x02", 2)), PropertyValueKind::Bytes},
        {"empty bytes", QVariant(QByteArray()), PropertyValueKind::Bytes},
        {"array", QVariant(QVariantList{1, 2}), PropertyValueKind::Array},
        {"empty array", QVariant(QVariantList{}), PropertyValueKind::Array},
        {"texts", QVariant(QStringList{QStringLiteral("a")}), PropertyValueKind::Array},
        {"group", QVariant::fromValue(PropertyDictionaryPtr(nested)), PropertyValueKind::Dictionary},
        {"other", QVariant(QSize(1, 1)), PropertyValueKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PropertyValue::kindOf(c.value), c.kind);
    }
}

// Every frame of a GIF has a dictionary of its own, all at the 72 dpi of a file without a
// resolution.
TEST(ExifPropertiesTest, EveryGifFrameHasItsDictionary)
{
    // The file is assembled from hex pieces: a header, the same frame three times, and a closing
    // byte. Any count other than three therefore means frames were merged or dropped.
    const QByteArray frame = QByteArray::fromHex("2c0000000001000100000202440100");
    const QByteArray gif = QByteArray("GIF89a") + QByteArray::fromHex("01000100800000000000ffffff") + frame + frame
                           + frame + QByteArray::fromHex("3b");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.gif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gif);
    file.close();
    // MetadataReader::read takes a path, so the bytes go through a temporary file. The file states
    // no resolution, so each frame is expected at 72 dpi both ways.
    const platform::ImageSourceProperties properties = platform::MetadataReader::read(path);
    ASSERT_EQ(properties.images.size(), 3);
    for (const PropertyDictionaryPtr& image : properties.images) {
        EXPECT_EQ(image->values.value(QStringLiteral("PixelWidth")).toInt(), 1);
        EXPECT_DOUBLE_EQ(image->values.value(QStringLiteral("DPIWidth")).toDouble(), 72);
        EXPECT_DOUBLE_EQ(image->values.value(QStringLiteral("DPIHeight")).toDouble(), 72);
    }
}

// Canon's and Nikon's maker notes have groups of their own under the reader's names, chosen by
// the tag numbers of exiv2's maker-note IFDs; other makers' notes (Sony, Fujifilm) have none.
TEST(ExifPropertiesTest, CanonAndNikonMakerNotesFormTheirGroups)
{
    Exiv2::ExifData data;
    // The key lambda builds the full exiv2 key from a tag number and a maker-note IFD name, so the
    // group chosen depends on the IFD alone. A datum of another maker is added beside them and
    // must land in neither group.
    const auto key = [](uint16_t tag, const char* ifd) { return Exiv2::ExifKey(tag, ifd).key(); };
    data[key(0x0005, "CanonCs")] = uint16_t(1);
    data[key(0x0007, "CanonCs")] = uint16_t(3);
    data[key(0x000c, "CanonSi")] = uint16_t(152);
    data[key(0x0007, "Canon")] = std::string("Firmware 1.0.2");
    data[key(0x00a7, "Nikon3")] = uint32_t(4321);
    data[key(0x0002, "Nikon3")] = uint16_t(200);
    data[key(0x0004, "Nikon3")] = std::string("FINE");
    data[key(0x0102, "Sony1")] = uint32_t(2);
    const ExifProperties::Groups groups = ExifProperties::build(data);
    ASSERT_TRUE(groups.makerCanon && groups.makerNikon);
    EXPECT_EQ(groups.makerCanon->values.value(QStringLiteral("ContinuousDrive")).toLongLong(), 1);
    EXPECT_EQ(groups.makerCanon->values.value(QStringLiteral("FocusMode")).toLongLong(), 3);
    // The expected name is spelled as build gives it, without the final letter.
    EXPECT_EQ(groups.makerCanon->values.value(QStringLiteral("CameraTemperatur")).toLongLong(), 152);
    EXPECT_EQ(groups.makerCanon->values.value(QStringLiteral("Firmware")).toString(), QStringLiteral("Firmware 1.0.2"));
    EXPECT_EQ(groups.makerNikon->values.value(QStringLiteral("ShutterCount")).toLongLong(), 4321);
    EXPECT_EQ(groups.makerNikon->values.value(QStringLiteral("ISOSetting")).toLongLong(), 200);
    EXPECT_EQ(groups.makerNikon->values.value(QStringLiteral("Quality")).toString(), QStringLiteral("FINE"));
    EXPECT_FALSE(groups.makerCanon->values.contains(QStringLiteral("Quality")));  // Sony's quality goes nowhere
    EXPECT_EQ(groups.makerCanon->exivKeys.value(QStringLiteral("ContinuousDrive")), QString::fromStdString(key(0x0005, "CanonCs")));
}

// IFD0 texts stored as bytes are texts: Windows's XP fields in 16-bit code units, low byte first
// (non-Latin letters and surrogate pairs included, cut at the first NUL unit), and the DNG names in
// plain bytes. A byte tag that holds numbers (the DNG version) keeps its numbers.
TEST(ExifPropertiesTest, TextsStoredAsBytesAreTexts)
{
    // utf16 writes each UTF-16 code unit low byte first and appends after, by default one NUL
    // unit. The cases vary what follows: junk after the NUL unit, which must be cut off; no
    // terminator at all; and a single stray byte. The title's non-BMP character takes two code
    // units, which must be joined back into one character.
    const auto utf16 = [](const QString& text, const QByteArray& after = QByteArray(2, '\0')) {
        QByteArray bytes;
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() & 0xff));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        return bytes + after;
    };
    // The bytes get no byte order, and the cases use both unsignedByte and undefined types. build
    // must therefore recognise text by tag rather than by exiv2 type.
    const auto bytesOf = [](const QByteArray& bytes, Exiv2::TypeId type) {
        return Exiv2::DataValue(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), bytes.size(), Exiv2::invalidByteOrder, type);
    };
    const QString title = QString::fromUtf8("Järvi \xF0\x9F\x8C\x85 at dusk");  // with a surrogate pair
    const struct {
        uint16_t tag;
        const char* key;
        QByteArray bytes;
        Exiv2::TypeId type;
        QVariant expected;
    } cases[] = {
        {0x9c9b, "XPTitle", utf16(title), Exiv2::unsignedByte, title},
        {0x9c9c, "XPComment", utf16(QStringLiteral("1/1695 s"), QByteArray("\0\0junk", 6)), Exiv2::unsignedByte, QStringLiteral("1/1695 s")},
        {0x9c9d, "XPAuthor", utf16(QStringLiteral("Aino"), QByteArray()), Exiv2::undefined, QStringLiteral("Aino")},
        {0x9c9e, "XPKeywords", utf16(QString::fromUtf8("kesä;järvi"), QByteArray("\0", 1)), Exiv2::unsignedByte, QString::fromUtf8("kesä;järvi")},
        {0x9c9f, "XPSubject", QByteArray("\0\0", 2), Exiv2::unsignedByte, QString()},
        {0xc68b, "OriginalRawFileName", QByteArray("DSC01695.ARW\0", 13), Exiv2::unsignedByte, QStringLiteral("DSC01695.ARW")},
        {0xc615, "LocalizedCameraModel", QByteArray("Kamera ä"), Exiv2::unsignedByte, QString::fromUtf8("Kamera ä")},
        {0xc6f8, "ProfileName", QByteArray("Camera Neutral\0", 15), Exiv2::unsignedByte, QStringLiteral("Camera Neutral")},
        {0xc612, "DNGVersion", QByteArray("\x01\x04\x00\x00", 4), Exiv2::unsignedByte,
         QVariantList{qlonglong(1), qlonglong(4), qlonglong(0), qlonglong(0)}},
    };
    Exiv2::ExifData data;
    for (const auto& c : cases) {
        const Exiv2::DataValue value = bytesOf(c.bytes, c.type);
        data.add(Exiv2::ExifKey(c.tag, "Image"), &value);
    }
    // An ordinary ASCII tag sits beside the byte-stored ones to show that plain texts still pass
    // through unchanged.
    data[Exiv2::ExifKey(0x0131, "Image").key()] = std::string("32.1.A.1.185_0_f500");
    const ExifProperties::Groups groups = ExifProperties::build(data);
    ASSERT_TRUE(groups.tiff);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant value = groups.tiff->values.value(QString::fromLatin1(c.key));
        // Checking the kind first separates a list-versus-text mix-up from a wrong decode of the
        // right kind.
        EXPECT_EQ(PropertyValue::kindOf(value), PropertyValue::kindOf(c.expected));
        EXPECT_EQ(value, c.expected);
        // Each reader's name must map back to the exact Image IFD key it was stored under.
        EXPECT_EQ(groups.tiff->exivKeys.value(QString::fromLatin1(c.key)), QString::fromStdString(Exiv2::ExifKey(c.tag, "Image").key()));
    }
    EXPECT_EQ(groups.tiff->values.value(QStringLiteral("Software")).toString(), QStringLiteral("32.1.A.1.185_0_f500"));
}
