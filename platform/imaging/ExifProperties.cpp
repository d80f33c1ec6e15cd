/*
 * Turns exiv2's Exif data into groups of named properties. build walks each datum once and sorts
 * it by exiv2 group into the TIFF (IFD0), Exif, GPS, Canon and Nikon maker-note, and auxiliary
 * groups. Keys come from tag-number tables, and exiv2's tag name is used for tags not listed. Each
 * value is converted by type and tag into text, a number, an array or raw bytes. put stores it
 * with its exiv2 key, and creates a group's dictionary only when the group's first valid value
 * arrives, so a group with no values stays null.
 */
#include "platform/imaging/ExifProperties.h"

#include "platform/imaging/MetadataText.h"

#include <QVariantList>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

using Dictionary = std::shared_ptr<PropertyDictionary>;

// An invalid QVariant means the datum gives no property. Nothing is stored for it, and a null
// dictionary is not created.
void put(Dictionary& dictionary, const QString& key, const QVariant& value, const std::string& exivKey)
{
    if (!value.isValid()) return;
    if (!dictionary) dictionary = std::make_shared<PropertyDictionary>();
    dictionary->values.insert(key, value);
    dictionary->exivKeys.insert(key, QString::fromStdString(exivKey));
}

// Covers both signed and unsigned widths, including IFD offsets; numberAt reads these through
// toLong.
bool isWholeNumberType(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::tiffIfd:
    case Exiv2::unsignedLongLong:
    case Exiv2::signedLongLong:
    case Exiv2::tiffIfd8: return true;
    default: return false;
    }
}

// Covers rational and floating types; numberAt reads these through realAt, as doubles.
bool isRealType(Exiv2::TypeId type)
{
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational || type == Exiv2::tiffFloat
           || type == Exiv2::tiffDouble;
}

// Read straight from the stored pairs: exiv2's toRational() squeezes unsigned 32-bit parts into
// signed ones and toFloat() loses digits.
double realAt(const Exiv2::Value& value, long i)
{
    // A zero denominator gives 0.0 instead of infinity or NaN. Because the unsigned pair is read
    // directly, 4294967295/1 gives 4294967295.0 rather than a negative number. at() throws when i
    // is past the stored count.
    if (const auto* u = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
        const Exiv2::URational& r = u->value_.at(static_cast<size_t>(i));
        return r.second ? static_cast<double>(r.first) / r.second : 0.0;
    }
    if (const auto* s = dynamic_cast<const Exiv2::RationalValue*>(&value)) {
        const Exiv2::Rational& r = s->value_.at(static_cast<size_t>(i));
        return r.second ? static_cast<double>(r.first) / r.second : 0.0;
    }
    // A double is returned as stored. Any other type goes through toFloat, where a non-finite
    // result becomes 0.0.
    if (const auto* d = dynamic_cast<const Exiv2::DoubleValue*>(&value)) return d->value_.at(static_cast<size_t>(i));
    const double f = value.toFloat(i);
    return std::isfinite(f) ? f : 0.0;
}

QVariant numberAt(const Exiv2::Value& value, long i)
{
    if (isRealType(value.typeId())) return realAt(value, i);
    return qlonglong(value.toLong(i));
}

// With no values the result is invalid, so put drops the tag. A single value is returned bare
// unless alwaysArray is set: one ISO speed of 200 gives 200, or [200] with alwaysArray.
QVariant numbers(const Exiv2::Value& value, bool alwaysArray)
{
    const long count = value.count();
    if (count <= 0) return QVariant();
    if (count == 1 && !alwaysArray) return numberAt(value, 0);
    QVariantList list;
    list.reserve(static_cast<int>(count));
    for (long i = 0; i < count; ++i) list << numberAt(value, i);
    return list;
}

QByteArray rawBytes(const Exiv2::Exifdatum& datum)
{
    // An empty datum skips the copy. Multi-byte values are written low byte first, whatever order
    // the file used.
    QByteArray bytes(static_cast<int>(datum.size()), '\0');
    if (!bytes.isEmpty()) datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    return bytes;
}

// "0221" gives 2, 2, 1 and "0100" gives 1, 0: the reader's version numbers, a final 0 left out.
QVariant versionNumbers(const QByteArray& raw)
{
    // Anything that is not four ASCII digits is returned as the raw bytes, unchanged. For example,
    // "0230" gives 2, 3.
    if (raw.size() != 4) return raw;
    for (const char c : raw) {
        if (c < '0' || c > '9') return raw;
    }
    // The first two digits form the major number, so "1000" gives 10, 0.
    QVariantList parts{qlonglong((raw[0] - '0') * 10 + (raw[1] - '0')), qlonglong(raw[2] - '0')};
    if (raw[3] != '0') parts << qlonglong(raw[3] - '0');
    return parts;
}

QVariant commentText(const Exiv2::Exifdatum& datum)
{
    // A CommentValue has its character-code prefix handled by exiv2. Otherwise the 8-byte prefix
    // is cut off here, and shorter data is decoded whole.
    if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum.value()))
        return MetadataText::decode(comment->comment());
    // Undefined bytes with the 8-byte character-code prefix of a comment.
    QByteArray raw = rawBytes(datum);
    if (raw.size() >= 8) raw.remove(0, 8);
    return MetadataText::decode(raw);
}

// The generic rule by type.
QVariant plainValue(const Exiv2::Exifdatum& datum)
{
    const Exiv2::TypeId type = datum.typeId();
    // ASCII and string types are decoded as text, and undefined, comment and directory types are
    // kept as bytes. Numeric types become a number or an array, and any other type is kept as raw
    // bytes.
    if (type == Exiv2::asciiString || type == Exiv2::string) return MetadataText::decode(datum.toString());
    if (type == Exiv2::undefined || type == Exiv2::comment || type == Exiv2::directory) return rawBytes(datum);
    if (isWholeNumberType(type) || isRealType(type)) return numbers(datum.value(), false);
    return rawBytes(datum);
}

// Degrees, minutes and seconds as one unsigned number of degrees.
QVariant decimalDegrees(const Exiv2::Exifdatum& datum)
{
    const Exiv2::Value& value = datum.value();
    // A non-numeric value falls back to the generic rule. Only the first three parts count: 48,
    // 51, 30 gives 48 + 51/60 + 30/3600 = 48.858333. fabs drops any sign, so the hemisphere comes
    // only from the separate reference tags.
    if (!isRealType(value.typeId()) && !isWholeNumberType(value.typeId())) return plainValue(datum);
    double degrees = 0;
    const double scale[] = {1.0, 60.0, 3600.0};
    for (long i = 0; i < value.count() && i < 3; ++i) degrees += numberAt(value, i).toDouble() / scale[i];
    return std::fabs(degrees);
}

// "hh:mm:ss" with hundredths when the seconds have a fraction. A part that is not finite or lies
// outside a clock's range (a negative denominator, 4294967295/1 hours) gives no time stamp rather
// than a cast out of range.
QVariant timeStampText(const Exiv2::Exifdatum& datum)
{
    const Exiv2::Value& value = datum.value();
    // Anything but three rational or floating parts falls back to the generic rule.
    if (value.count() != 3 || !isRealType(value.typeId())) return plainValue(datum);
    const double hours = realAt(value, 0);
    const double minutes = realAt(value, 1);
    const double seconds = realAt(value, 2);
    const auto within = [](double part, double end) { return std::isfinite(part) && part >= 0 && part < end; };
    // An invalid result is dropped by put. Seconds may reach 60.999, which leaves room for a leap
    // second.
    if (!within(hours, 24) || !within(minutes, 60) || !within(seconds, 61)) return QVariant();
    const int wholeSeconds = static_cast<int>(seconds);
    // For example, 14, 5, 7.25 gives "14:05:07", and the fraction 0.25 formats as "0.25". mid(1)
    // drops its leading zero, so the text becomes "14:05:07.25". A fraction of 0.004 is left out.
    QString text = QString::asprintf("%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes), wholeSeconds);
    const double fraction = seconds - wholeSeconds;
    if (fraction > 0.005) text += QString::number(fraction, 'f', 2).mid(1);
    return text;
}

// IFD0 tags whose text is stored as bytes rather than as an ASCII field: Windows's title, comment,
// author, keywords and subject in 16-bit code units, low byte first; the DNG names (camera model,
// original raw file, profiles, preview application), which DNG lets a writer store as BYTE.
enum class ByteText { None, Utf16LittleEndian, Plain };

// Used only for byte and undefined types. The same tags stored as ASCII take the generic rule.
ByteText byteTextOf(uint16_t imageTag)
{
    switch (imageTag) {
    case 0x9c9b:  // XPTitle
    case 0x9c9c:  // XPComment
    case 0x9c9d:  // XPAuthor
    case 0x9c9e:  // XPKeywords
    case 0x9c9f:  // XPSubject
        return ByteText::Utf16LittleEndian;
    case 0xc615:  // LocalizedCameraModel
    case 0xc68b:  // OriginalRawFileName
    case 0xc6f3:  // CameraCalibrationSignature
    case 0xc6f4:  // ProfileCalibrationSignature
    case 0xc6f6:  // AsShotProfileName
    case 0xc6f8:  // ProfileName
    case 0xc6fe:  // ProfileCopyright
    case 0xc716:  // PreviewApplicationName
    case 0xc717:  // PreviewApplicationVersion
    case 0xc718:  // PreviewSettingsName
        return ByteText::Plain;
    default: return ByteText::None;
    }
}

// An IFD0 value: the texts stored as bytes as texts, everything else by the generic rule.
QVariant imageValue(const Exiv2::Exifdatum& datum)
{
    const Exiv2::TypeId type = datum.typeId();
    // Only byte-typed data is checked against the tag list, so a DNG name written as ASCII is
    // decoded as ordinary text.
    const bool bytes = type == Exiv2::unsignedByte || type == Exiv2::signedByte || type == Exiv2::undefined;
    switch (bytes ? byteTextOf(datum.tag()) : ByteText::None) {
    case ByteText::Utf16LittleEndian: return MetadataText::decodeUtf16LittleEndian(rawBytes(datum));
    case ByteText::Plain: return MetadataText::decode(rawBytes(datum));
    case ByteText::None: break;
    }
    return plainValue(datum);
}

struct TagName {
    uint16_t tag;
    const char* name;
};

// The reader's key for a tag of an IFD, looked up by tag number so that a later exiv2 that renames
// a tag ("ISOSpeedRatings" became "PhotographicSensitivity") changes no key; tags not listed keep
// exiv2's name.
QString keyFor(const TagName* table, size_t size, const Exiv2::Exifdatum& datum)
{
    // A linear search where the first match wins. For a tag the table lacks, exiv2's tag name is
    // used, and build relies on that name starting with "0x" when exiv2 itself does not know the
    // tag.
    for (size_t i = 0; i < size; ++i) {
        if (table[i].tag == datum.tag()) return QString::fromLatin1(table[i].name);
    }
    return QString::fromStdString(datum.tagName());
}

// The array's size is deduced, so the tables need no separate counts.
template <size_t N>
QString keyFor(const TagName (&table)[N], const Exiv2::Exifdatum& datum)
{
    return keyFor(table, N, datum);
}

// Unlike keyFor, this has no fallback: a tag that is not listed gives an empty key, which callers
// treat as "not listed".
template <size_t N>
QString listedKey(const TagName (&table)[N], uint16_t tag)
{
    for (const TagName& entry : table) {
        if (entry.tag == tag) return QString::fromLatin1(entry.name);
    }
    return QString();
}

// IFD0 ("{TIFF}").
const TagName kImageTags[] = {
    {0x0103, "Compression"}, {0x0106, "PhotometricInterpretation"}, {0x010d, "DocumentName"},
    {0x010e, "ImageDescription"}, {0x010f, "Make"}, {0x0110, "Model"}, {0x0112, "Orientation"},
    {0x011a, "XResolution"}, {0x011b, "YResolution"}, {0x0128, "ResolutionUnit"}, {0x012d, "TransferFunction"},
    {0x0131, "Software"}, {0x0132, "DateTime"}, {0x013b, "Artist"}, {0x013c, "HostComputer"},
    {0x013e, "WhitePoint"}, {0x013f, "PrimaryChromaticities"}, {0x0213, "YCbCrPositioning"},
    {0x0214, "ReferenceBlackWhite"}, {0x8298, "Copyright"}, {0x9c9b, "XPTitle"}, {0x9c9c, "XPComment"},
    {0x9c9d, "XPAuthor"}, {0x9c9e, "XPKeywords"}, {0x9c9f, "XPSubject"}, {0xc615, "LocalizedCameraModel"},
    {0xc68b, "OriginalRawFileName"}, {0xc6f3, "CameraCalibrationSignature"},
    {0xc6f4, "ProfileCalibrationSignature"}, {0xc6f6, "AsShotProfileName"}, {0xc6f8, "ProfileName"},
    {0xc6fe, "ProfileCopyright"}, {0xc716, "PreviewApplicationName"}, {0xc717, "PreviewApplicationVersion"},
    {0xc718, "PreviewSettingsName"},
};

// The Exif IFD ("{Exif}").
const TagName kPhotoTags[] = {
    {0x829a, "ExposureTime"}, {0x829d, "FNumber"}, {0x8822, "ExposureProgram"}, {0x8824, "SpectralSensitivity"},
    {0x8827, "ISOSpeedRatings"}, {0x8828, "OECF"}, {0x8830, "SensitivityType"},
    {0x8832, "RecommendedExposureIndex"}, {0x9000, "ExifVersion"}, {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"}, {0x9010, "OffsetTime"}, {0x9011, "OffsetTimeOriginal"},
    {0x9012, "OffsetTimeDigitized"}, {0x9101, "ComponentsConfiguration"}, {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"}, {0x9202, "ApertureValue"}, {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"}, {0x9205, "MaxApertureValue"}, {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"}, {0x9208, "LightSource"}, {0x9209, "Flash"}, {0x920a, "FocalLength"},
    {0x9214, "SubjectArea"}, {0x927c, "MakerNote"}, {0x9286, "UserComment"}, {0x9290, "SubsecTime"},
    {0x9291, "SubsecTimeOriginal"}, {0x9292, "SubsecTimeDigitized"}, {0xa000, "FlashPixVersion"},
    {0xa001, "ColorSpace"}, {0xa002, "PixelXDimension"}, {0xa003, "PixelYDimension"},
    {0xa004, "RelatedSoundFile"}, {0xa005, "InteroperabilityTag"}, {0xa20b, "FlashEnergy"},
    {0xa20c, "SpatialFrequencyResponse"}, {0xa20e, "FocalPlaneXResolution"}, {0xa20f, "FocalPlaneYResolution"},
    {0xa210, "FocalPlaneResolutionUnit"}, {0xa214, "SubjectLocation"}, {0xa215, "ExposureIndex"},
    {0xa217, "SensingMethod"}, {0xa300, "FileSource"}, {0xa301, "SceneType"}, {0xa302, "CFAPattern"},
    {0xa401, "CustomRendered"}, {0xa402, "ExposureMode"}, {0xa403, "WhiteBalance"}, {0xa404, "DigitalZoomRatio"},
    {0xa405, "FocalLenIn35mmFilm"}, {0xa406, "SceneCaptureType"}, {0xa407, "GainControl"}, {0xa408, "Contrast"},
    {0xa409, "Saturation"}, {0xa40a, "Sharpness"}, {0xa40b, "DeviceSettingDescription"},
    {0xa40c, "SubjectDistRange"}, {0xa420, "ImageUniqueID"}, {0xa430, "CameraOwnerName"},
    {0xa431, "BodySerialNumber"}, {0xa432, "LensSpecification"}, {0xa433, "LensMake"}, {0xa434, "LensModel"},
    {0xa435, "LensSerialNumber"}, {0xa500, "Gamma"},
};

// The GPS IFD ("{GPS}"), without the "GPS" prefix of the tag names.
const TagName kGpsTags[] = {
    {0x0000, "GPSVersion"}, {0x0001, "LatitudeRef"}, {0x0002, "Latitude"}, {0x0003, "LongitudeRef"},
    {0x0004, "Longitude"}, {0x0005, "AltitudeRef"}, {0x0006, "Altitude"}, {0x0007, "TimeStamp"},
    {0x0008, "Satellites"}, {0x0009, "Status"}, {0x000a, "MeasureMode"}, {0x000b, "DOP"}, {0x000c, "SpeedRef"},
    {0x000d, "Speed"}, {0x000e, "TrackRef"}, {0x000f, "Track"}, {0x0010, "ImgDirectionRef"},
    {0x0011, "ImgDirection"}, {0x0012, "MapDatum"}, {0x0013, "DestLatitudeRef"}, {0x0014, "DestLatitude"},
    {0x0015, "DestLongitudeRef"}, {0x0016, "DestLongitude"}, {0x0017, "DestBearingRef"}, {0x0018, "DestBearing"},
    {0x0019, "DestDistanceRef"}, {0x001a, "DestDistance"}, {0x001b, "ProcessingMethod"},
    {0x001c, "AreaInformation"}, {0x001d, "DateStamp"}, {0x001e, "Differential"}, {0x001f, "HPositioningError"},
};

// Maker notes with a group of their own, in exiv2's IFDs: Canon's main IFD ("Canon"), its camera
// settings ("CanonCs") and shot information ("CanonSi") go to "{MakerCanon}"; Nikon's third
// format ("Nikon3") to "{MakerNikon}". Only the tags listed are taken.
const TagName kCanonTags[] = {
    {0x0007, "Firmware"}, {0x0008, "ImageNumber"}, {0x0009, "OwnerName"}, {0x000c, "SerialNumber"},
    {0x0010, "UniqueModelID"}, {0x0095, "LensModel"},
};
const TagName kCanonCsTags[] = {
    {0x0003, "Quality"}, {0x0005, "ContinuousDrive"}, {0x0007, "FocusMode"}, {0x0016, "LensType"},
    {0x001a, "MaxAperture"}, {0x001b, "MinAperture"},
};
const TagName kCanonSiTags[] = {
    {0x000c, "CameraTemperatur"}, {0x000f, "FlashCompensation"}, {0x0013, "FocusDistanceUpper"},
    {0x0014, "FocusDistanceLower"},
};
const TagName kNikonTags[] = {
    {0x0002, "ISOSetting"}, {0x0004, "Quality"}, {0x0005, "WhiteBalanceMode"}, {0x0007, "FocusMode"},
    {0x0012, "FlashCompensation"}, {0x001d, "SerialNumber"}, {0x0083, "LensType"}, {0x0084, "LensInfo"},
    {0x0085, "FocusDistance"}, {0x0089, "ShootingMode"}, {0x00a7, "ShutterCount"},
};

void addPhotoTag(Dictionary& exif, const Exiv2::Exifdatum& datum)
{
    const uint16_t tag = datum.tag();
    // The maker note is read through exiv2's maker groups instead, and the interoperability
    // pointer is only a structural offset.
    if (tag == 0x927c || tag == 0xa005) return;  // the maker note and the interoperability pointer
    QVariant value;
    if (tag == 0x9000 || tag == 0xa000) {  // Exif and FlashPix versions
        // Versions written as ASCII use their first four characters, and undefined bytes are read
        // raw; either way a malformed version stays as bytes.
        value = datum.typeId() == Exiv2::asciiString ? versionNumbers(datum.toString().substr(0, 4).c_str())
                                                     : versionNumbers(rawBytes(datum));
    } else if (tag == 0x9101) {  // components configuration
        QVariantList components;
        // Each byte becomes one number, so bytes 1, 2, 3, 0 give [1, 2, 3, 0].
        for (const char c : rawBytes(datum)) components << qlonglong(static_cast<uchar>(c));
        value = components;
    } else if ((tag == 0xa300 || tag == 0xa301) && datum.typeId() == Exiv2::undefined) {  // file source, scene type
        const QByteArray raw = rawBytes(datum);
        // Only the first byte counts; an empty datum gives no value, so put drops the tag.
        if (!raw.isEmpty()) value = qlonglong(static_cast<uchar>(raw[0]));
    } else if (tag == 0x9286) {  // user comment
        value = commentText(datum);
    } else if (tag == 0x8827 && isWholeNumberType(datum.typeId())) {
        value = numbers(datum.value(), true);  // the reader gives the ISO speeds as an array
    } else {
        value = plainValue(datum);
    }
    put(exif, keyFor(kPhotoTags, datum), value, datum.key());
}

void addGpsTag(Dictionary& gps, const Exiv2::Exifdatum& datum)
{
    const uint16_t tag = datum.tag();
    QString key = keyFor(kGpsTags, datum);
    // This also strips the prefix from exiv2's fallback names for tags not listed. GPSVersion
    // keeps its full name.
    if (key.startsWith(QLatin1String("GPS")) && key != QLatin1String("GPSVersion")) key.remove(0, 3);
    QVariant value;
    if (tag == 0x0000) {
        // The version is always an array, even with one part.
        value = numbers(datum.value(), true);
    } else if (tag == 0x0002 || tag == 0x0004 || tag == 0x0014 || tag == 0x0016) {
        // Latitude, longitude, destination latitude and destination longitude.
        value = decimalDegrees(datum);
    } else if (tag == 0x0007) {
        value = timeStampText(datum);
    } else if (tag == 0x001b || tag == 0x001c) {
        // The processing method and the area information carry the same 8-byte character-code
        // prefix as a user comment.
        value = commentText(datum);
    } else {
        value = plainValue(datum);
    }
    put(gps, key, value, datum.key());
}

// The maker-note group and key of a tag; an empty key when the tag has no place in a group.
bool makerKey(const std::string& group, uint16_t tag, QString* groupName, QString* key)
{
    // Only these four maker groups have a place; any other returns false and leaves both outputs
    // untouched. For a known group whose tag is not listed, the group name is still set, but the
    // empty key makes the result false.
    if (group == "Canon") *key = listedKey(kCanonTags, tag);
    else if (group == "CanonCs") *key = listedKey(kCanonCsTags, tag);
    else if (group == "CanonSi") *key = listedKey(kCanonSiTags, tag);
    else if (group == "Nikon3") *key = listedKey(kNikonTags, tag);
    else return false;
    *groupName = group == "Nikon3" ? QStringLiteral("{MakerNikon}") : QStringLiteral("{MakerCanon}");
    return !key->isEmpty();
}

// Maker-note tags that the reader lists in its auxiliary group, under its names.
QString auxKey(const std::string& groupName, const std::string& tagName)
{
    // The match is made by exiv2's tag name in any maker group. Only "Lens" is limited to Nikon3.
    // Several names share one key, such as FileNumber and ImageNumber, and build keeps whichever
    // arrives first.
    if (tagName == "SerialNumber") return QStringLiteral("SerialNumber");
    if (tagName == "LensModel") return QStringLiteral("LensModel");
    if (tagName == "LensSerialNumber") return QStringLiteral("LensSerialNumber");
    if (tagName == "OwnerName") return QStringLiteral("OwnerName");
    if (tagName == "FirmwareVersion") return QStringLiteral("Firmware");
    if (tagName == "FileNumber" || tagName == "ImageNumber") return QStringLiteral("ImageNumber");
    if (tagName == "LensIDNumber") return QStringLiteral("LensID");
    if (groupName == "Nikon3" && tagName == "Lens") return QStringLiteral("LensInfo");
    return QString();
}

} // namespace

bool ExifProperties::isLayoutTag(const char* imageTagName)
{
    // These tags describe how the file is laid out, not the picture, so build leaves them out of
    // the TIFF group. The names are exiv2's tag names, compared with strcmp.
    static const char* const layout[] = {
        "NewSubfileType", "SubfileType", "ImageWidth", "ImageLength", "BitsPerSample", "FillOrder",
        "StripOffsets", "SamplesPerPixel", "RowsPerStrip", "StripByteCounts", "MinSampleValue",
        "MaxSampleValue", "PlanarConfiguration", "FreeOffsets", "FreeByteCounts", "GrayResponseUnit",
        "GrayResponseCurve", "T4Options", "T6Options", "Predictor", "ColorMap", "TileOffsets",
        "TileByteCounts", "SubIFDs", "ExtraSamples", "SampleFormat", "SMinSampleValue", "SMaxSampleValue",
        "TransferRange", "JPEGTables", "JPEGProc", "JPEGInterchangeFormat", "JPEGInterchangeFormatLength",
        "JPEGRestartInterval", "JPEGLosslessPredictors", "JPEGPointTransforms", "JPEGQTables",
        "JPEGDCTables", "JPEGACTables", "YCbCrCoefficients", "YCbCrSubSampling", "XMLPacket", "IPTCNAA",
        "ImageResources", "ExifTag", "GPSTag", "InterColorProfile", "DNGPrivateData", "Thresholding",
        "CellWidth", "CellLength", "HalftoneHints", "InkSet", "InkNames", "NumberOfInks", "DotRange",
        "TargetPrinter", "PrintImageMatching", "ImageID", "OPIProxy", "ClipPath", "XClipPathUnits",
        "YClipPathUnits", "Indexed", "XPosition", "YPosition", "PageNumber", "TileWidth", "TileLength"};
    for (const char* name : layout) {
        if (std::strcmp(name, imageTagName) == 0) return true;
    }
    return false;
}

ExifProperties::Groups ExifProperties::build(const Exiv2::ExifData& data)
{
    Groups groups;
    // Data are taken in the container's order. That order decides which datum wins when the maker
    // and auxiliary groups get a key twice.
    for (const Exiv2::Exifdatum& datum : data) {
        const std::string group = datum.groupName();
        const std::string name = datum.tagName();
        if (group == "Image") {
            if (isLayoutTag(name.c_str())) continue;
            const QString key = keyFor(kImageTags, datum);
            // Only a tag that is absent from the table and also unknown to exiv2 has a key
            // starting with "0x".
            if (key.startsWith(QLatin1String("0x"))) continue;  // a tag exiv2 does not know
            put(groups.tiff, key, imageValue(datum), datum.key());
        } else if (group == "Photo") {
            // A listed tag is kept even when exiv2 gives it no name. An unlisted tag that exiv2
            // cannot name is skipped.
            if (listedKey(kPhotoTags, datum.tag()).isEmpty() && name.compare(0, 2, "0x") == 0) continue;
            addPhotoTag(groups.exif, datum);
        } else if (group == "GPSInfo") {
            if (listedKey(kGpsTags, datum.tag()).isEmpty() && name.compare(0, 2, "0x") == 0) continue;
            addGpsTag(groups.gps, datum);
        } else if (Exiv2::ExifTags::isMakerGroup(group)) {
            QString makerGroup;
            QString makerTag;
            // One maker-note datum may go to both its maker group and the auxiliary group. The
            // first value per key is kept, because the key is checked before put.
            if (makerKey(group, datum.tag(), &makerGroup, &makerTag)) {
                auto& target = makerGroup == QLatin1String("{MakerNikon}") ? groups.makerNikon : groups.makerCanon;
                if (!(target && target->values.contains(makerTag))) put(target, makerTag, plainValue(datum), datum.key());
            }
            // This check comes after the maker-group step, so a listed tag that exiv2 cannot name
            // still reaches its maker group; it is only left out of the auxiliary group.
            if (name.compare(0, 2, "0x") == 0) continue;
            const QString key = auxKey(group, name);
            if (!key.isEmpty() && !(groups.aux && groups.aux->values.contains(key)))
                put(groups.aux, key, plainValue(datum), datum.key());
        }
    }
    return groups;
}

} // namespace platform
