#include "platform/imaging/ImageDestination.h"

#include "platform/base/Exceptions.h"
#include "platform/base/SafeFileDevice.h"
#include "platform/base/SafeFileWriter.h"
#include "platform/base/SystemLog.h"
#include "platform/imaging/IimDatasets.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/MakerNoteBytes.h"
#include "platform/imaging/MakerNoteFields.h"
#include "platform/imaging/PictureView.h"
#include "platform/imaging/PngChunkFilter.h"
#include "platform/imaging/TiffPicture.h"
#include "platform/imaging/XmpLayoutFields.h"

#include <QFile>
#include <QImageWriter>
#include <QVector>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace platform {

namespace {

const QString kJpeg = QStringLiteral("public.jpeg");
const QString kPng = QStringLiteral("public.png");
const QString kTiff = QStringLiteral("public.tiff");
const QString kGif = QStringLiteral("com.compuserve.gif");

void muteExiv2Once()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// A resolution in dots per inch from a dictionary value, or 0 when the value is none.
double dpiValue(const QVariant& dpi)
{
    bool ok = false;
    const double value = dpi.toDouble(&ok);
    return ok && std::isfinite(value) && value > 0.0 && value <= 1.0e6 ? value : 0.0;
}

// The dots per metre to write for a resolution of dpi. A PNG source's own count per metre when it
// gives that resolution (the reader rounds it to whole dots per inch), so that an unchanged
// resolution comes back exactly (1000 per metre, not 984 through 25 dpi); else dpi converted once.
int dotsPerMetre(const PropertyDictionary& properties, double dpi, const QString& key)
{
    if (const PropertyDictionaryPtr png = properties.group(QStringLiteral("{PNG}"))) {
        bool ok = false;
        const qlonglong perMetre = png->values.value(key).toLongLong(&ok);
        if (ok && perMetre > 0 && perMetre <= std::numeric_limits<int>::max()
            && std::round(static_cast<double>(perMetre) * 0.0254) == dpi)
            return static_cast<int>(perMetre);
    }
    return static_cast<int>(std::lround(dpi / 0.0254));
}

// The picture in the layout the encoders write, without the texts, colour space and other
// attachments a decoded picture may carry (Qt's writers would put those into the file as well,
// beside the metadata written afterwards), but with its resolution. Grey pictures stay grey, others
// become 32-bit RGB(A). A picture already in that layout is not copied: the result shares its
// pixels.
QImage bareCopy(const QImage& image, bool flattenAlpha)
{
    QImage::Format format = QImage::Format_RGB32;
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
        format = image.format();
    else if (image.hasAlphaChannel() && !flattenAlpha)
        format = QImage::Format_ARGB32;
    const QImage converted = format == QImage::Format_RGB32 && flattenAlpha
                                 ? ImageTransforms::flattenedOnWhite(image)
                                 : image.convertToFormat(format);
    if (converted.isNull()) return QImage();
    QImage bare = PictureView::bare(converted);
    if (bare.isNull()) return QImage();
    bare.setDotsPerMeterX(image.dotsPerMeterX());
    bare.setDotsPerMeterY(image.dotsPerMeterY());
    return bare;
}

bool isGrey(const QImage& image)
{
    return image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
}

bool writeWithQt(const QImage& image, SafeFileWriter& file, const QByteArray& format, int quality, QString* error)
{
    SafeFileDevice out(file);
    QImageWriter writer(&out, format);
    if (quality >= 0) writer.setQuality(quality);
    const bool written = writer.write(image);
    // A failed write of the file is the reason, whatever the encoder made of it.
    if (file.failed()) {
        *error = file.errorText();
        return false;
    }
    if (!written) {
        *error = writer.errorString();
        return false;
    }
    return true;
}

// Qt's TIFF writer reports success even when its last strip cannot be written (a full disk), so
// TIFF goes through our libtiff writer, which checks every step. dpi values not above 0 fall back
// to the picture's own resolution. The source's white point and primaries describe the colour data
// (exiv2 keeps such fields of a TIFF as the file's encoder wrote them).
bool writeTiff(const QImage& picture, SafeFileWriter& file, double dpiX, double dpiY, const QVector<float>& whitePoint,
               const QVector<float>& primaries, QString* error)
{
    TiffPicture tiff;
    tiff.setChromaticities(whitePoint, primaries);
    tiff.pict = picture;
    // file is this destination's own safe write, which finalize() commits.
    tiff.createInPlace(file);
    tiff.setSamplesPerPixel(picture.hasAlphaChannel() ? 4 : 3);
    tiff.setHorizontalResolution(static_cast<float>(dpiX > 0 ? dpiX : std::round(picture.dotsPerMeterX() * 0.0254)));
    tiff.setVerticalResolution(static_cast<float>(dpiY > 0 ? dpiY : std::round(picture.dotsPerMeterY() * 0.0254)));
    const bool written = isGrey(picture) ? tiff.writeGray() : tiff.writeRGB();
    const bool closed = tiff.close();
    if (written && closed) return true;
    *error = tiff.errorText();
    return false;
}

bool writeGif(const QImage& image, SafeFileWriter& file, QString* error)
{
    QByteArray encoded;
    try {
        encoded = MagickModule::functions().encodeGif(image, error);
    } catch (const GMErrorException& e) {
        *error = e.message();
        return false;
    }
    if (encoded.isEmpty()) return false;
    if (!file.write(encoded.constData(), encoded.size())) {
        *error = file.errorText();
        return false;
    }
    return true;
}

// Exif.Image tags that describe how the pixels of a file are stored. They belong to the file
// being written, never to the original, and the metadata kept in tags of their own (XMP, IPTC,
// Photoshop resources, ICC profile) is written from its own block.
const std::set<std::string>& structureTags()
{
    static const std::set<std::string> tags = {
        "NewSubfileType", "SubfileType", "ImageWidth", "ImageLength", "BitsPerSample", "Compression",
        "PhotometricInterpretation", "Thresholding", "CellWidth", "CellLength", "FillOrder",
        "StripOffsets", "SamplesPerPixel", "RowsPerStrip", "StripByteCounts", "MinSampleValue",
        "MaxSampleValue", "PlanarConfiguration", "GrayResponseUnit", "GrayResponseCurve", "T4Options",
        "T6Options", "Predictor", "ColorMap", "TileWidth", "TileLength", "TileOffsets", "TileByteCounts",
        "SubIFDs", "InkSet", "NumberOfInks", "DotRange", "ExtraSamples", "SampleFormat", "SMinSampleValue",
        "SMaxSampleValue", "JPEGTables", "JPEGProc", "JPEGInterchangeFormat", "JPEGInterchangeFormatLength",
        "JPEGRestartInterval", "JPEGLosslessPredictors", "JPEGPointTransforms", "JPEGQTables",
        "JPEGDCTables", "JPEGACTables", "YCbCrSubSampling", "InterColorProfile", "XMLPacket", "IPTCNAA",
        "ImageResources"};
    return tags;
}

// The numbers of the structure tags: a damaged field of no known type comes without its name
// ("Exif.Image.0x0118" for MinSampleValue).
const std::set<uint16_t>& structureTagNumbers()
{
    static const std::set<uint16_t> numbers = [] {
        std::set<uint16_t> found;
        for (const std::string& name : structureTags()) {
            try {
                found.insert(Exiv2::ExifKey("Exif.Image." + name).tag());
            } catch (const std::exception&) {
                // A name this exiv2 does not know cannot come from its parser either.
            }
        }
        return found;
    }();
    return numbers;
}

// Groups that hold further images of the original (its thumbnail, reduced or sub-images).
bool isOtherImageGroup(const std::string& group)
{
    if (group == "Thumbnail" || group.rfind("SubImage", 0) == 0 || group.rfind("SubThumb", 0) == 0)
        return true;
    return group.size() == 6 && group.compare(0, 5, "Image") == 0 && group[5] >= '2' && group[5] <= '9';
}

// The original's Exif block decoded, with its byte order; false when it is damaged beyond decoding.
bool decodeExif(const QByteArray& block, Exiv2::ExifData* exif, Exiv2::ByteOrder* order)
{
    try {
        *order = Exiv2::ExifParser::decode(*exif, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                                           static_cast<uint32_t>(block.size()));
    } catch (const std::exception&) {
        exif->clear();
        return false;
    }
    if (*order == Exiv2::invalidByteOrder) {
        exif->clear();
        return false;
    }
    return true;
}

// Whether exiv2 can write datum as a whole field: a TIFF field type (1 to 12; 13, a directory
// offset, only for the pointers that exiv2 itself lays out), at least one value, and exactly the
// bytes its type and count call for. A field of type 0 written first in a directory makes readers
// give up on the whole directory.
bool isWholeField(const Exiv2::Exifdatum& datum)
{
    const Exiv2::TypeId type = datum.typeId();
    const uint16_t tag = datum.tag();
    const std::string group = datum.groupName();
    const bool pointer = (group == "Image" && (tag == 0x8769 || tag == 0x8825)) || (group == "Photo" && tag == 0xa005);
    const bool fieldType = (type >= Exiv2::unsignedByte && type <= Exiv2::tiffDouble) || (pointer && type == Exiv2::tiffIfd);
    if (!fieldType || datum.count() <= 0) return false;
    return static_cast<long>(datum.size()) == datum.count() * Exiv2::TypeInfo::typeSize(type);
}

// The original's Exif made to fit the written picture. A field that cannot be written whole is
// left out, but for the maker note's, which go as the note does (see writeMetadata).
Exiv2::ExifData fittedExif(Exiv2::ExifData exif, const QImage& written)
{
    Exiv2::ExifThumb(exif).erase();
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        const bool imageGroup = group == "Image";
        const bool drop = (imageGroup && (structureTags().count(it->tagName()) || structureTagNumbers().count(it->tag())))
                          || isOtherImageGroup(group)
                          || (!Exiv2::ExifTags::isMakerGroup(group) && !isWholeField(*it));
        it = drop ? exif.erase(it) : std::next(it);
    }
    if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end())
        exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(written.width());
    if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension")) != exif.end())
        exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(written.height());
    if (exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
        exif["Exif.Image.Orientation"] = static_cast<uint16_t>(1);
    return exif;
}

// The TIFF-structured Exif block of an encoded file: a JPEG's Exif APP1 segment without its
// "Exif" prefix, a PNG's eXIf chunk, or a TIFF file as a whole; empty when there is none.
// Where that block lies in the file: its first byte and its length; false when there is none.
bool exifBlockAt(const QByteArray& file, qsizetype* at, qsizetype* size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(file.constData());
    const qsizetype n = file.size();
    if (n >= 4 && b[0] == 0xff && b[1] == 0xd8) {
        for (qsizetype i = 2; i + 4 <= n && b[i] == 0xff;) {
            const unsigned char marker = b[i + 1];
            if (marker == 0xda || marker == 0xd9) break;
            const qsizetype length = (qsizetype(b[i + 2]) << 8) | b[i + 3];
            if (length < 2 || i + 2 + length > n) break;
            if (marker == 0xe1 && length >= 8 && file.mid(i + 4, 6) == QByteArray("Exif\0\0", 6)) {
                *at = i + 10;
                *size = length - 8;
                return true;
            }
            i += 2 + length;
        }
        return false;
    }
    if (file.startsWith("\x89PNG\r\n\x1a\n")) {
        for (qsizetype i = 8; i + 12 <= n;) {
            const quint32 length = (quint32(b[i]) << 24) | (quint32(b[i + 1]) << 16) | (quint32(b[i + 2]) << 8) | b[i + 3];
            if (length > quint32(n - i - 12)) break;
            if (file.mid(i + 4, 4) == "eXIf") {
                *at = i + 8;
                *size = qsizetype(length);
                return true;
            }
            i += 12 + qsizetype(length);
        }
        return false;
    }
    if (file.startsWith("II*") || file.startsWith(QByteArray("MM\0*", 4))) {
        *at = 0;
        *size = n;
        return true;
    }
    return false;
}

QByteArray exifBlockIn(const QByteArray& file)
{
    qsizetype at = 0;
    qsizetype size = 0;
    return exifBlockAt(file, &at, &size) ? file.mid(static_cast<int>(at), static_cast<int>(size)) : QByteArray();
}

// The datasets of an IPTC (IIM) block with their bytes exactly as stored: exiv2's own decoding
// turns dates and times into values that it writes back in another form (a time "143947" gains a
// zone, "143947+0000"), so every dataset is kept as a text of its raw bytes. A block damaged after
// some datasets gives those; false when it gives none.
bool storedIptc(const QByteArray& block, Exiv2::IptcData* iptc)
{
    QList<IimDatasets::Dataset> datasets;
    IimDatasets::parse(block, &datasets);
    if (datasets.isEmpty()) return false;
    Exiv2::IptcData out;
    for (const IimDatasets::Dataset& dataset : datasets) {
        Exiv2::StringValue value;
        value.read(dataset.value.toStdString());
        out.add(Exiv2::IptcKey(static_cast<uint16_t>(dataset.number), static_cast<uint16_t>(dataset.record)), &value);
    }
    *iptc = out;
    return true;
}

// A classic TIFF's first directory's field tag (RATIONAL, with as many values as exact has) given
// exact's numbers: libtiff writes rationals that it derives from single-precision numbers, which
// read back as other numbers than the source's (313/1000 as 10502537/33554432). False when the
// field is not there in that form.
bool putExactRationals(QByteArray& tiff, uint16_t tag, const Exiv2::Exifdatum& exact)
{
    const auto* value = dynamic_cast<const Exiv2::URationalValue*>(&exact.value());
    if (!value || tiff.size() < 8) return false;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM")) return false;
    auto* b = reinterpret_cast<uchar*>(tiff.data());
    const qint64 n = tiff.size();
    const auto u16 = [&](qint64 at) { return little ? qFromLittleEndian<quint16>(b + at) : qFromBigEndian<quint16>(b + at); };
    const auto u32 = [&](qint64 at) { return little ? qFromLittleEndian<quint32>(b + at) : qFromBigEndian<quint32>(b + at); };
    const auto put32 = [&](qint64 at, quint32 v) {
        if (little) qToLittleEndian<quint32>(v, b + at);
        else qToBigEndian<quint32>(v, b + at);
    };
    const qint64 directory = u32(4);
    if (directory < 8 || directory > n - 2) return false;
    const quint32 entries = u16(directory);
    if (directory + 2 + 12LL * entries > n) return false;
    const qint64 count = static_cast<qint64>(value->value_.size());
    for (quint32 i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12LL * i;
        if (u16(entry) != tag) continue;
        if (u16(entry + 2) != 5 || u32(entry + 4) != count) return false;
        const qint64 at = u32(entry + 8);
        if (at < 8 || at > n - 8 * count) return false;
        for (qint64 k = 0; k < count; ++k) {
            put32(at + 8 * k, value->value_[static_cast<size_t>(k)].first);
            put32(at + 8 * k + 4, value->value_[static_cast<size_t>(k)].second);
        }
        return true;
    }
    return false;
}

// The numbers of a {TIFF} array entry as single precision, for libtiff.
QVector<float> floatsOf(const PropertyDictionary& properties, const QString& key)
{
    QVector<float> numbers;
    const PropertyDictionaryPtr tiff = properties.group(QStringLiteral("{TIFF}"));
    if (!tiff) return numbers;
    for (const QVariant& v : tiff->values.value(key).toList()) numbers << static_cast<float>(v.toDouble());
    return numbers;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return out;
}

const int kPngIhdrEnd = 8 + 4 + 4 + 13 + 4;

bool isPng(const QByteArray& png)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return png.startsWith(signature) && png.size() >= kPngIhdrEnd && png.mid(12, 4) == "IHDR";
}

// The PNG with an iCCP chunk right after its IHDR chunk, or empty when it is no PNG. (exiv2 0.27
// writes this chunk with an empty profile name, which PNG readers reject, so the profile is not
// left to it.)
QByteArray withPngProfile(const QByteArray& png, const QByteArray& icc)
{
    if (!isPng(png)) return QByteArray();
    return png.left(kPngIhdrEnd) + PngChunkFilter::iccpChunk(icc) + png.mid(kPngIhdrEnd);
}

// The PNG with an eXIf chunk (the TIFF-structured Exif block, where the PNG standard keeps Exif)
// right after its IHDR chunk, or empty when it is no PNG. (exiv2 0.27 would put Exif into a text
// chunk of its own making that most readers ignore.)
QByteArray withPngExif(const QByteArray& png, const QByteArray& exif)
{
    if (!isPng(png)) return QByteArray();
    return png.left(kPngIhdrEnd) + PngChunkFilter::chunk("eXIf", exif) + png.mid(kPngIhdrEnd);
}

// The PNG with a source's carried chunks right after its IHDR chunk, or empty when it is no PNG. A
// background colour is left out of a grey picture (it is kept as a colour).
QByteArray withPngChunks(const QByteArray& png, const QList<QByteArray>& chunks, bool grey)
{
    if (!isPng(png)) return QByteArray();
    QByteArray carried;
    for (const QByteArray& chunk : chunks) {
        if (grey && chunk.mid(4, 4) == "bKGD") continue;
        carried += chunk;
    }
    return png.left(kPngIhdrEnd) + carried + png.mid(kPngIhdrEnd);
}

bool canWrite(const Exiv2::Image& image, Exiv2::MetadataId id)
{
    return (image.checkMode(id) & Exiv2::amWrite) != 0;
}

} // namespace

ImageDestination::ImageDestination(const QString& path, const QString& typeIdentifier, int imageCount)
    : path_(path), type_(typeIdentifier), imageCount_(imageCount)
{
}

void ImageDestination::setProperties(const PropertyDictionaryPtr& containerProperties)
{
    containerProperties_ = containerProperties;
}

void ImageDestination::addImage(const QImage& image, const PropertyDictionaryPtr& imageProperties)
{
    images_.append(Entry{image, imageProperties});
}

bool ImageDestination::supportsType(const QString& typeIdentifier)
{
    return typeIdentifier == kJpeg || typeIdentifier == kPng || typeIdentifier == kTiff || typeIdentifier == kGif;
}

bool ImageDestination::finalize()
{
    error_.clear();
    if (!supportsType(type_)) {
        error_ = QStringLiteral("Unsupported type \"%1\"").arg(type_);
        return false;
    }
    if (imageCount_ != 1 || images_.size() != imageCount_) {
        error_ = QStringLiteral("One image is needed, %1 were added for a count of %2")
                     .arg(images_.size())
                     .arg(imageCount_);
        return false;
    }
    const Entry& entry = images_.first();
    if (entry.image.isNull()) {
        error_ = QStringLiteral("No picture to write");
        return false;
    }

    SafeFileWriter target(path_);
    if (!target.open()) {
        error_ = target.errorText();
        return false;
    }
    if (!encode(entry.image, entry.properties, target)) {
        // A failed write of the file is the reason, whatever step met it.
        if (target.failed()) error_ = target.errorText();
        if (error_.isEmpty()) error_ = QStringLiteral("The picture could not be encoded");
        return false;
    }
    if (!target.commit()) {
        error_ = target.errorText();
        return false;
    }
    return true;
}

bool ImageDestination::encode(const QImage& image, const PropertyDictionaryPtr& properties, SafeFileWriter& file)
{
    if (type_ == kGif) return writeGif(image, file, &error_);

    QImage picture = bareCopy(image, type_ == kJpeg);
    if (picture.isNull()) {
        error_ = QStringLiteral("Not enough memory for the picture");
        return false;
    }
    double dpiX = 0;
    double dpiY = 0;
    if (properties) {
        dpiX = dpiValue(properties->values.value(QStringLiteral("DPIWidth")));
        dpiY = dpiValue(properties->values.value(QStringLiteral("DPIHeight")));
        if (dpiX > 0) picture.setDotsPerMeterX(dotsPerMetre(*properties, dpiX, QStringLiteral("XPixelsPerMeter")));
        if (dpiY > 0) picture.setDotsPerMeterY(dotsPerMetre(*properties, dpiY, QStringLiteral("YPixelsPerMeter")));
    }

    bool ok = false;
    if (type_ == kJpeg) ok = writeWithQt(picture, file, QByteArrayLiteral("jpeg"), 95, &error_);
    else if (type_ == kPng) ok = writeWithQt(picture, file, QByteArrayLiteral("png"), -1, &error_);
    else if (properties)
        ok = writeTiff(picture, file, dpiX, dpiY, floatsOf(*properties, QStringLiteral("WhitePoint")),
                       floatsOf(*properties, QStringLiteral("PrimaryChromaticities")), &error_);
    else ok = writeTiff(picture, file, dpiX, dpiY, {}, {}, &error_);
    if (!ok) return false;
    return writeMetadata(file, picture, properties);
}

bool ImageDestination::writeMetadata(SafeFileWriter& file, const QImage& written, const PropertyDictionaryPtr& properties)
{
    if (!properties) return true;
    const PropertyDictionary& dict = *properties;
    if (dict.exifBlock.isEmpty() && dict.iptcBlock.isEmpty() && dict.xmpPacket.isEmpty()
        && dict.iccProfile.isEmpty() && (type_ != kPng || dict.pngChunks.isEmpty()))
        return true;

    // A damaged Exif block is no reason to lose the picture: it is left out and logged.
    Exiv2::ExifData exif;
    Exiv2::ByteOrder exifOrder = Exiv2::littleEndian;
    if (!dict.exifBlock.isEmpty()) {
        Exiv2::ExifData source;
        if (decodeExif(dict.exifBlock, &source, &exifOrder)) {
            exif = fittedExif(source, written);
        } else {
            SystemLog::write(SystemLog::kWarning,
                             QStringLiteral("The Exif metadata of the original is damaged; it is left out of %1")
                                 .arg(path_));
        }
    }

    // exiv2 works on the encoded file in memory; the result replaces the file's content.
    const qint64 size = file.size();
    QByteArray encoded;
    if (size >= 0 && size < std::numeric_limits<int>::max()) encoded.resize(static_cast<int>(size));
    if (size < 0 || encoded.size() != size || file.readAt(0, encoded.data(), size) != size) {
        error_ = file.failed() ? file.errorText() : QStringLiteral("Cannot read the encoded file back");
        return false;
    }
    QByteArray result;
    if (!withMakerNote(encoded, dict, exif, exifOrder, written, &result)) return false;
    if (type_ == kTiff) {
        // The source's own rationals in place of libtiff's.
        for (const char* key : {"Exif.Image.WhitePoint", "Exif.Image.PrimaryChromaticities"}) {
            const auto exact = exif.findKey(Exiv2::ExifKey(key));
            if (exact != exif.end()) putExactRationals(result, exact->tag(), *exact);
        }
    }
    encoded.clear();
    if (!file.resize(0) || !file.write(result.constData(), result.size())) {
        error_ = file.errorText();
        return false;
    }
    return true;
}

bool ImageDestination::withMakerNote(const QByteArray& encoded, const PropertyDictionary& dict,
                                     const Exiv2::ExifData& exif, int exifOrder, const QImage& written, QByteArray* result)
{
    if (!MakerNoteFields::hasNote(exif)) return withMetadata(encoded, dict, exif, exifOrder, written, result, nullptr);

    // The note as the source's Exif block has it, and the fields exiv2 read from it (if any).
    Exiv2::ExifData source;
    Exiv2::ByteOrder order;
    decodeExif(dict.exifBlock, &source, &order);
    const bool readIntoFields = MakerNoteFields::hasFields(exif);
    const QByteArray note = MakerNoteBytes::in(dict.exifBlock);

    // 1. The note's own bytes, where nothing in them points outside the note: they read the same
    // wherever they stand (in the source's byte order, unless the note names its own). A note exiv2
    // reads must then give every field as before.
    if (!note.isEmpty()) {
        const MakerNoteBytes::Layout layout = MakerNoteBytes::layoutOf(note);
        if (MakerNoteBytes::selfContained(layout)) {
            Exiv2::ExifData copied = exif;
            MakerNoteFields::replaceWithBytes(copied, note);
            Exiv2::ExifData back;
            if (withMetadata(encoded, dict, copied, exifOrder, written, result, readIntoFields ? &back : nullptr)
                && (layout == MakerNoteBytes::Layout::OwnHeader
                    || MakerNoteFields::sameByteOrder(exifBlockIn(*result), dict.exifBlock))
                && (!readIntoFields || MakerNoteFields::sameFields(source, back)))
                return true;
        } else if (MakerNoteBytes::canMove(dict.exifBlock)) {
            // The note's bytes with the offsets in its directory moved by as much as the note
            // moved: they count from the block's header, and all lead into the note.
            Exiv2::ExifData copied = exif;
            MakerNoteFields::replaceWithBytes(copied, note);
            Exiv2::ExifData back;
            if (withMetadata(encoded, dict, copied, exifOrder, written, result, readIntoFields ? &back : nullptr,
                             MakerNoteBytes::offsetIn(dict.exifBlock))
                && MakerNoteFields::sameByteOrder(exifBlockIn(*result), dict.exifBlock)
                && (!readIntoFields || MakerNoteFields::sameFields(source, back)))
                return true;
        }
    }

    // 2. exiv2 lays the fields it read out again; the fields that then do not read the same (an
    // offset whose data stayed behind, a value written in another form) are left out, the rest
    // goes. The written block must keep the source's byte order, in which the note is read.
    if (readIntoFields) {
        Exiv2::ExifData laid = exif;
        MakerNoteFields::eraseUnfollowedOffsets(laid);
        for (int round = 0; round < 4 && MakerNoteFields::hasFields(laid); ++round) {
            Exiv2::ExifData back;
            if (!withMetadata(encoded, dict, laid, exifOrder, written, result, &back)) break;
            const QByteArray writtenBlock = exifBlockIn(*result);
            if (!MakerNoteFields::sameByteOrder(writtenBlock, dict.exifBlock)) break;
            const std::set<std::string> wrong = MakerNoteFields::fieldsNotBack(laid, dict.exifBlock, back, writtenBlock);
            if (wrong.empty()) return true;
            MakerNoteFields::eraseFields(laid, wrong);
        }
    }

    // 3. Without the note: better none than one that reads wrong.
    Exiv2::ExifData without = exif;
    MakerNoteFields::erase(without);
    error_.clear();
    return withMetadata(encoded, dict, without, exifOrder, written, result, nullptr);
}

bool ImageDestination::withMetadata(const QByteArray& encoded, const PropertyDictionary& dict,
                                    const Exiv2::ExifData& exif, int exifOrder, const QImage& written,
                                    QByteArray* result, Exiv2::ExifData* writtenExif, qint64 moveNoteFrom)
{
    // A profile only describes pixels of its own colour space, and must be one: the declared size
    // in its header is the size of the bytes.
    std::unique_ptr<Exiv2::DataBuf> profile;
    const QByteArray& icc = dict.iccProfile;
    if (icc.size() >= 128 && icc.mid(16, 4) == (isGrey(written) ? QByteArray("GRAY") : QByteArray("RGB "))
        && icc.mid(36, 4) == "acsp" && bigEndian32(static_cast<quint32>(icc.size())) == icc.left(4))
        profile = std::make_unique<Exiv2::DataBuf>(reinterpret_cast<const Exiv2::byte*>(icc.constData()),
                                                   static_cast<long>(icc.size()));

    QByteArray pngExif;  // the Exif block of a PNG, written by us
    muteExiv2Once();
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded.constData()), static_cast<long>(encoded.size()));
        if (image.get() == nullptr) {
            error_ = QStringLiteral("exiv2 cannot open the encoded file");
            return false;
        }
        // What the encoder wrote stays; for TIFF that is the file's own structure.
        image->readMetadata();

        if (!exif.empty() && type_ == kPng) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, static_cast<Exiv2::ByteOrder>(exifOrder), exif);
            pngExif = QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
            if (moveNoteFrom >= 0 && !MakerNoteBytes::moveOffsets(pngExif, moveNoteFrom)) {
                error_ = QStringLiteral("The maker note could not be moved");
                return false;
            }
            if (writtenExif) {
                Exiv2::ByteOrder order;
                decodeExif(pngExif, writtenExif, &order);
            }
        } else if (!exif.empty() && canWrite(*image, Exiv2::mdExif)) {
            // In the source's byte order: a maker note may name its own, and is read in that.
            if (type_ == kJpeg) image->setByteOrder(static_cast<Exiv2::ByteOrder>(exifOrder));
            Exiv2::ExifData& own = image->exifData();
            for (const Exiv2::Exifdatum& datum : exif) {
                auto existing = own.findKey(Exiv2::ExifKey(datum.key()));
                if (existing != own.end()) own.erase(existing);
            }
            for (const Exiv2::Exifdatum& datum : exif) own.add(datum);
        }

        if (!dict.iptcBlock.isEmpty() && canWrite(*image, Exiv2::mdIptc)) {
            // Carried as it was read: nothing in it depends on the picture written.
            Exiv2::IptcData iptc;
            if (storedIptc(dict.iptcBlock, &iptc)
                || Exiv2::IptcParser::decode(iptc, reinterpret_cast<const Exiv2::byte*>(dict.iptcBlock.constData()),
                                             static_cast<uint32_t>(dict.iptcBlock.size()))
                       == 0)
                image->setIptcData(iptc);
        }

        if (!dict.xmpPacket.isEmpty() && canWrite(*image, Exiv2::mdXmp)) {
            // The packet as stored, only its layout properties fitted in its text; exiv2 is given
            // it to write as it is, without parsing it (its own serialisation would rewrite it).
            const QByteArray fitted = XmpLayoutFields::fitted(dict.xmpPacket, written.width(), written.height());
            const std::string packet(fitted.constData(), static_cast<size_t>(fitted.size()));
            image->clearXmpData();
            image->writeXmpFromPacket(true);
            image->xmpPacket() = packet;
            image->xmpData().setPacket(packet);
        }

        // (exiv2 writes profiles into JPEG and TIFF files without listing them among the metadata
        // it supports, so its support is not asked here.)
        if (profile && type_ != kPng) image->setIccProfile(*profile, false);

        image->writeMetadata();

        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, io.path(), "");
        const long size = io.size();
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf bytes = io.read(size);
        io.close();
        if (bytes.size_ != size) throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
        *result = QByteArray(reinterpret_cast<const char*>(bytes.pData_), static_cast<int>(bytes.size_));
        qsizetype blockAt = 0;
        qsizetype blockSize = 0;
        if (moveNoteFrom >= 0 && type_ != kPng) {
            // The note's offsets, counted from the block's header, follow the note to its new place.
            QByteArray block;
            if (exifBlockAt(*result, &blockAt, &blockSize)) block = result->mid(static_cast<int>(blockAt), static_cast<int>(blockSize));
            if (block.isEmpty() || !MakerNoteBytes::moveOffsets(block, moveNoteFrom)) {
                error_ = QStringLiteral("The maker note could not be moved");
                return false;
            }
            result->replace(static_cast<int>(blockAt), static_cast<int>(blockSize), block);
        }

        if (writtenExif && type_ != kPng) {
            auto back = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(result->constData()),
                                                  static_cast<long>(result->size()));
            if (back.get()) {
                back->readMetadata();
                *writtenExif = back->exifData();
            }
        }
    } catch (const std::exception& e) {
        error_ = QStringLiteral("exiv2: ") + QString::fromLocal8Bit(e.what());
        return false;
    }
    if (profile && type_ == kPng) {
        *result = withPngProfile(*result, dict.iccProfile);
        if (result->isEmpty()) {
            error_ = QStringLiteral("The colour profile could not be written");
            return false;
        }
    }
    if (type_ == kPng && !dict.pngChunks.isEmpty()) {
        *result = withPngChunks(*result, dict.pngChunks, isGrey(written));
        if (result->isEmpty()) {
            error_ = QStringLiteral("The PNG chunks could not be written");
            return false;
        }
    }
    if (!pngExif.isEmpty()) {
        *result = withPngExif(*result, pngExif);
        if (result->isEmpty()) {
            error_ = QStringLiteral("The Exif metadata could not be written");
            return false;
        }
    }
    return true;
}

QString ImageDestination::errorText() const
{
    return error_;
}

} // namespace platform
