#include "platform/imaging/ExifProperties.h"

#include "platform/imaging/MetadataText.h"

#include <QVariantList>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstring>

namespace platform {

namespace {

using Dictionary = std::shared_ptr<PropertyDictionary>;

void put(Dictionary& dictionary, const QString& key, const QVariant& value, const std::string& exivKey)
{
    if (!value.isValid()) return;
    if (!dictionary) dictionary = std::make_shared<PropertyDictionary>();
    dictionary->values.insert(key, value);
    dictionary->exivKeys.insert(key, QString::fromStdString(exivKey));
}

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

bool isRealType(Exiv2::TypeId type)
{
    return type == Exiv2::unsignedRational || type == Exiv2::signedRational || type == Exiv2::tiffFloat
           || type == Exiv2::tiffDouble;
}

// Read straight from the stored pairs: exiv2's toRational() squeezes unsigned 32-bit parts into
// signed ones and toFloat() loses digits.
double realAt(const Exiv2::Value& value, long i)
{
    if (const auto* u = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
        const Exiv2::URational& r = u->value_.at(static_cast<size_t>(i));
        return r.second ? static_cast<double>(r.first) / r.second : 0.0;
    }
    if (const auto* s = dynamic_cast<const Exiv2::RationalValue*>(&value)) {
        const Exiv2::Rational& r = s->value_.at(static_cast<size_t>(i));
        return r.second ? static_cast<double>(r.first) / r.second : 0.0;
    }
    if (const auto* d = dynamic_cast<const Exiv2::DoubleValue*>(&value)) return d->value_.at(static_cast<size_t>(i));
    const double f = value.toFloat(i);
    return std::isfinite(f) ? f : 0.0;
}

QVariant numberAt(const Exiv2::Value& value, long i)
{
    if (isRealType(value.typeId())) return realAt(value, i);
    return qlonglong(value.toLong(i));
}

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
    QByteArray bytes(static_cast<int>(datum.size()), '\0');
    if (!bytes.isEmpty()) datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    return bytes;
}

// "0221" gives 2, 2, 1 and "0100" gives 1, 0: the reader's version numbers, a final 0 left out.
QVariant versionNumbers(const QByteArray& raw)
{
    if (raw.size() != 4) return raw;
    for (const char c : raw) {
        if (c < '0' || c > '9') return raw;
    }
    QVariantList parts{qlonglong((raw[0] - '0') * 10 + (raw[1] - '0')), qlonglong(raw[2] - '0')};
    if (raw[3] != '0') parts << qlonglong(raw[3] - '0');
    return parts;
}

QVariant commentText(const Exiv2::Exifdatum& datum)
{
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
    if (type == Exiv2::asciiString || type == Exiv2::string) return MetadataText::decode(datum.toString());
    if (type == Exiv2::undefined || type == Exiv2::comment || type == Exiv2::directory) return rawBytes(datum);
    if (isWholeNumberType(type) || isRealType(type)) return numbers(datum.value(), false);
    return rawBytes(datum);
}

// Degrees, minutes and seconds as one unsigned number of degrees.
QVariant decimalDegrees(const Exiv2::Exifdatum& datum)
{
    const Exiv2::Value& value = datum.value();
    if (!isRealType(value.typeId()) && !isWholeNumberType(value.typeId())) return plainValue(datum);
    double degrees = 0;
    const double scale[] = {1.0, 60.0, 3600.0};
    for (long i = 0; i < value.count() && i < 3; ++i) degrees += numberAt(value, i).toDouble() / scale[i];
    return std::fabs(degrees);
}

QVariant timeStampText(const Exiv2::Exifdatum& datum)
{
    const Exiv2::Value& value = datum.value();
    if (value.count() != 3 || !isRealType(value.typeId())) return plainValue(datum);
    const double hours = realAt(value, 0);
    const double minutes = realAt(value, 1);
    const double seconds = realAt(value, 2);
    // A clock reading only when every part is a number the text can hold; a damaged stamp
    // (4294967295/1 hours) keeps its plain numbers.
    for (const double part : {hours, minutes, seconds})
        if (!std::isfinite(part) || part < 0.0 || part >= 1.0e6) return plainValue(datum);
    const int wholeSeconds = static_cast<int>(seconds);
    QString text = QString::asprintf("%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes), wholeSeconds);
    const double fraction = seconds - wholeSeconds;
    if (fraction > 0.005) text += QString::number(fraction, 'f', 2).mid(1);
    return text;
}

QString photoKey(const std::string& tagName)
{
    if (tagName == "FocalLengthIn35mmFilm") return QStringLiteral("FocalLenIn35mmFilm");
    if (tagName == "FlashpixVersion") return QStringLiteral("FlashPixVersion");
    if (tagName == "SubSecTime") return QStringLiteral("SubsecTime");
    if (tagName == "SubSecTimeOriginal") return QStringLiteral("SubsecTimeOriginal");
    if (tagName == "SubSecTimeDigitized") return QStringLiteral("SubsecTimeDigitized");
    if (tagName == "SubjectDistanceRange") return QStringLiteral("SubjectDistRange");
    return QString::fromStdString(tagName);
}

void addPhotoTag(Dictionary& exif, const Exiv2::Exifdatum& datum)
{
    const std::string name = datum.tagName();
    if (name == "MakerNote" || name == "InteroperabilityTag") return;
    QVariant value;
    if (name == "ExifVersion" || name == "FlashpixVersion") {
        value = datum.typeId() == Exiv2::asciiString ? versionNumbers(datum.toString().substr(0, 4).c_str())
                                                     : versionNumbers(rawBytes(datum));
    } else if (name == "ComponentsConfiguration") {
        QVariantList components;
        for (const char c : rawBytes(datum)) components << qlonglong(static_cast<uchar>(c));
        value = components;
    } else if ((name == "FileSource" || name == "SceneType") && datum.typeId() == Exiv2::undefined) {
        const QByteArray raw = rawBytes(datum);
        if (!raw.isEmpty()) value = qlonglong(static_cast<uchar>(raw[0]));
    } else if (name == "UserComment") {
        value = commentText(datum);
    } else if (name == "ISOSpeedRatings" && isWholeNumberType(datum.typeId())) {
        value = numbers(datum.value(), true);  // the reader gives the speeds as an array
    } else {
        value = plainValue(datum);
    }
    put(exif, photoKey(name), value, datum.key());
}

void addGpsTag(Dictionary& gps, const Exiv2::Exifdatum& datum)
{
    const std::string name = datum.tagName();
    QString key = QString::fromStdString(name);
    if (name == "GPSVersionID") key = QStringLiteral("GPSVersion");
    else if (key.startsWith(QLatin1String("GPS"))) key.remove(0, 3);
    QVariant value;
    if (name == "GPSVersionID") {
        value = numbers(datum.value(), true);
    } else if (name == "GPSLatitude" || name == "GPSLongitude" || name == "GPSDestLatitude"
               || name == "GPSDestLongitude") {
        value = decimalDegrees(datum);
    } else if (name == "GPSTimeStamp") {
        value = timeStampText(datum);
    } else if (name == "GPSProcessingMethod" || name == "GPSAreaInformation") {
        value = commentText(datum);
    } else {
        value = plainValue(datum);
    }
    put(gps, key, value, datum.key());
}

// Maker-note tags that the reader lists in its auxiliary group, under its names.
QString auxKey(const std::string& groupName, const std::string& tagName)
{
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
    for (const Exiv2::Exifdatum& datum : data) {
        const std::string group = datum.groupName();
        const std::string name = datum.tagName();
        if (name.compare(0, 2, "0x") == 0) continue;  // a tag exiv2 does not know
        if (group == "Image") {
            if (isLayoutTag(name.c_str())) continue;
            put(groups.tiff, QString::fromStdString(name), plainValue(datum), datum.key());
        } else if (group == "Photo") {
            addPhotoTag(groups.exif, datum);
        } else if (group == "GPSInfo") {
            addGpsTag(groups.gps, datum);
        } else if (Exiv2::ExifTags::isMakerGroup(group)) {
            const QString key = auxKey(group, name);
            if (!key.isEmpty() && !(groups.aux && groups.aux->values.contains(key)))
                put(groups.aux, key, plainValue(datum), datum.key());
        }
    }
    return groups;
}

} // namespace platform
