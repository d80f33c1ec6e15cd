#include "platform/imaging/ImageDestination.h"

#include "platform/base/Exceptions.h"
#include "platform/base/SafeFileDevice.h"
#include "platform/base/SafeFileWriter.h"
#include "platform/base/SystemLog.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/PictureView.h"
#include "platform/imaging/PngChunkFilter.h"
#include "platform/imaging/TiffPicture.h"

#include <QFile>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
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
// to the picture's own resolution.
bool writeTiff(const QImage& picture, SafeFileWriter& file, double dpiX, double dpiY, QString* error)
{
    TiffPicture tiff;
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

// A maker note's own groups, as exiv2 read them ("Canon", "Nikon3", "Sony1"...); "MakerNote"
// only holds exiv2's notes of where the maker note was.
bool isMakerNoteGroup(const std::string& group)
{
    return group != "MakerNote" && Exiv2::ExifTags::isMakerGroup(group);
}

// A single 32-bit number: in a maker note, often an offset to data elsewhere in the file.
bool isSingleLong(const Exiv2::Exifdatum& datum)
{
    const Exiv2::TypeId type = datum.typeId();
    return datum.count() == 1 && (type == Exiv2::unsignedLong || type == Exiv2::signedLong || type == Exiv2::tiffIfd);
}

// A field of a maker note that points at a directory exiv2 does not read: exiv2 moves the maker
// note's fields, but such a number keeps pointing where the directory was in the original
// (Nikon's NikonScanIFD, for one). These are the fields of the directory-offset type, and single
// 32-bit numbers that exiv2 has no name for or names as a directory ("...IFD"). (The pointers to
// directories exiv2 does read are made again by exiv2 when it writes their fields.)
bool isUnfollowedOffset(const Exiv2::Exifdatum& datum)
{
    if (!isSingleLong(datum)) return false;
    if (datum.typeId() == Exiv2::tiffIfd) return true;
    const std::string name = datum.tagName();
    const bool unnamed = name.compare(0, 2, "0x") == 0;
    const bool directory = name.size() >= 3 && name.compare(name.size() - 3, 3, "IFD") == 0;
    return unnamed || directory;
}

void eraseMakerNote(Exiv2::ExifData& exif)
{
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        const bool makerNote = Exiv2::ExifTags::isMakerGroup(group) || (group == "Photo" && it->tag() == 0x927c);
        it = makerNote ? exif.erase(it) : std::next(it);
    }
}

// The original's Exif made to fit the written picture. A field that cannot be written whole is
// left out. The maker note stays only when exiv2 read it into its fields, which exiv2 lays out
// again where they are written; one it kept as a block of bytes holds offsets into the original
// that no longer lead anywhere, and is left out, as are the fields of a read one that may be such
// offsets.
Exiv2::ExifData fittedExif(Exiv2::ExifData exif, const QImage& written)
{
    Exiv2::ExifThumb(exif).erase();
    bool makerNoteRead = false;
    for (const Exiv2::Exifdatum& datum : exif) makerNoteRead = makerNoteRead || isMakerNoteGroup(datum.groupName());
    if (!makerNoteRead) eraseMakerNote(exif);
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        const bool imageGroup = group == "Image";
        const bool drop = (imageGroup && (structureTags().count(it->tagName()) || structureTagNumbers().count(it->tag())))
                          || isOtherImageGroup(group) || (group != "MakerNote" && !isWholeField(*it))
                          || (isMakerNoteGroup(group) && isUnfollowedOffset(*it));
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

// Whether exiv2 wrote every field of the maker note that it was given: each is in written, with
// its type and count, and with its bytes unless it is a single 32-bit number (exiv2 writes a new
// offset into those that point at data it lays out again).
bool makerNoteCameBack(const Exiv2::ExifData& given, const Exiv2::ExifData& written)
{
    for (const Exiv2::Exifdatum& datum : given) {
        if (!isMakerNoteGroup(datum.groupName())) continue;
        const auto back = written.findKey(Exiv2::ExifKey(datum.key()));
        if (back == written.end() || back->typeId() != datum.typeId() || back->count() != datum.count()
            || back->size() != datum.size())
            return false;
        if (isSingleLong(datum)) continue;
        std::string a(datum.size(), '\0');
        std::string b(back->size(), '\0');
        if (!a.empty()) datum.copy(reinterpret_cast<Exiv2::byte*>(&a[0]), Exiv2::littleEndian);
        if (!b.empty()) back->copy(reinterpret_cast<Exiv2::byte*>(&b[0]), Exiv2::littleEndian);
        if (a != b) return false;
    }
    return true;
}

// The TIFF-structured Exif block of an encoded file: a JPEG's Exif APP1 segment without its
// "Exif" prefix, a PNG's eXIf chunk, or a TIFF file as a whole; empty when there is none.
QByteArray exifBlockIn(const QByteArray& file)
{
    const auto* b = reinterpret_cast<const unsigned char*>(file.constData());
    const qsizetype n = file.size();
    if (n >= 4 && b[0] == 0xff && b[1] == 0xd8) {
        for (qsizetype i = 2; i + 4 <= n && b[i] == 0xff;) {
            const unsigned char marker = b[i + 1];
            if (marker == 0xda || marker == 0xd9) break;
            const qsizetype length = (qsizetype(b[i + 2]) << 8) | b[i + 3];
            if (length < 2 || i + 2 + length > n) break;
            if (marker == 0xe1 && length >= 8 && file.mid(i + 4, 6) == QByteArray("Exif\0\0", 6))
                return file.mid(i + 10, length - 8);
            i += 2 + length;
        }
        return QByteArray();
    }
    if (file.startsWith("\x89PNG\r\n\x1a\n")) {
        for (qsizetype i = 8; i + 12 <= n;) {
            const quint32 length = (quint32(b[i]) << 24) | (quint32(b[i + 1]) << 16) | (quint32(b[i + 2]) << 8) | b[i + 3];
            if (length > quint32(n - i - 12)) break;
            if (file.mid(i + 4, 4) == "eXIf") return file.mid(i + 8, static_cast<int>(length));
            i += 12 + qsizetype(length);
        }
        return QByteArray();
    }
    if (file.startsWith("II*") || file.startsWith(QByteArray("MM\0*", 4))) return file;
    return QByteArray();
}

Exiv2::ByteOrder blockOrder(const QByteArray& block)
{
    if (block.startsWith("II")) return Exiv2::littleEndian;
    if (block.startsWith("MM")) return Exiv2::bigEndian;
    return Exiv2::invalidByteOrder;
}

// A maker-note field that names where data lies ("PreviewImageStart", "ThumbnailOffset").
bool isDataOffset(const Exiv2::Exifdatum& datum)
{
    if (!isSingleLong(datum)) return false;
    const std::string name = datum.tagName();
    return name.find("Offset") != std::string::npos || name.find("Start") != std::string::npos;
}

// Whether the maker note reads the same from the written Exif block as from the source's: the
// block keeps the source's byte order (readers take a maker note's byte order from its header, from
// the block around it, or by guessing, so only the source's order is sure to read the same), and
// the data that the note's offsets point at within the source's block is found where they point in
// the written block (a Casio preview whose offset exiv2 keeps while the data it pointed at is gone
// or has moved).
bool makerNoteReadsTheSame(const Exiv2::ExifData& given, const QByteArray& source, const Exiv2::ExifData& written,
                           const QByteArray& writtenBlock)
{
    if (blockOrder(writtenBlock) != blockOrder(source)) return false;
    constexpr qsizetype kCompared = 64;
    for (const Exiv2::Exifdatum& datum : given) {
        if (!isMakerNoteGroup(datum.groupName()) || !isDataOffset(datum)) continue;
        const qsizetype from = static_cast<qsizetype>(datum.toLong());
        // Only data within the source's block can be looked at; a small number is no offset.
        if (from < 8 || from >= source.size()) continue;
        const auto back = written.findKey(Exiv2::ExifKey(datum.key()));
        if (back == written.end()) return false;
        const qsizetype to = static_cast<qsizetype>(back->toLong());
        const qsizetype count = std::min(kCompared, source.size() - from);
        if (to < 0 || to + count > writtenBlock.size()) return false;
        if (source.mid(from, count) != writtenBlock.mid(to, count)) return false;
    }
    return true;
}

bool hasMakerNote(const Exiv2::ExifData& exif)
{
    for (const Exiv2::Exifdatum& datum : exif)
        if (isMakerNoteGroup(datum.groupName())) return true;
    return false;
}

// Fits the XMP facts about the picture's layout to the picture written; true when one of them
// changed.
bool fitXmp(Exiv2::XmpData& xmp, const QImage& written)
{
    bool changed = false;
    const auto setIfPresent = [&xmp, &changed](const char* key, const std::string& value) {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        if (it == xmp.end() || it->toString() == value) return;
        xmp[key] = value;
        changed = true;
    };
    setIfPresent("Xmp.tiff.Orientation", "1");
    setIfPresent("Xmp.exif.PixelXDimension", std::to_string(written.width()));
    setIfPresent("Xmp.exif.PixelYDimension", std::to_string(written.height()));
    setIfPresent("Xmp.tiff.ImageWidth", std::to_string(written.width()));
    setIfPresent("Xmp.tiff.ImageLength", std::to_string(written.height()));
    return changed;
}

// The value of the first rdf:about attribute of an XMP packet (in old packets a bare "about"),
// or nothing.
std::optional<std::string> rdfAbout(const std::string& packet)
{
    std::string attribute = "rdf:about=";
    std::size_t at = packet.find(attribute);
    if (at == std::string::npos) {
        attribute = " about=";
        at = packet.find(attribute);
    }
    if (at == std::string::npos || at + attribute.size() >= packet.size()) return std::nullopt;
    const char quote = packet[at + attribute.size()];
    if (quote != '"' && quote != '\'') return std::nullopt;
    const std::size_t start = at + attribute.size() + 1;
    const std::size_t end = packet.find(quote, start);
    if (end == std::string::npos) return std::nullopt;
    return packet.substr(start, end - start);
}

// A packet exiv2 serialised anew names no resource (rdf:about=""); the source's name is put back.
std::string withRdfAbout(std::string packet, const std::string& source)
{
    const std::optional<std::string> about = rdfAbout(source);
    if (!about || about->empty()) return packet;
    static const std::string empty = "rdf:about=\"\"";
    // (An attribute value in double quotes holds no double quote.)
    if (about->find('"') != std::string::npos) return packet;
    const std::string filled = "rdf:about=\"" + *about + "\"";
    for (std::size_t at = packet.find(empty); at != std::string::npos; at = packet.find(empty, at + filled.size()))
        packet.replace(at, empty.size(), filled);
    return packet;
}

// The datasets of an IPTC (IIM) block with their bytes exactly as stored: exiv2's own decoding
// turns dates and times into values that it writes back in another form (a time "143947" gains a
// zone, "143947+0000"), so every dataset is kept as a text of its raw bytes. False when the block
// is not a well-formed run of datasets.
bool rawIptc(const QByteArray& block, Exiv2::IptcData* iptc)
{
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    const qsizetype n = block.size();
    qsizetype i = 0;
    Exiv2::IptcData out;
    while (i < n) {
        if (b[i] != 0x1c) {
            // Padding after the last dataset.
            for (qsizetype j = i; j < n; ++j)
                if (b[j] != 0) return false;
            break;
        }
        if (n - i < 5) return false;
        const uint16_t record = b[i + 1];
        const uint16_t dataset = b[i + 2];
        quint64 length = (quint64(b[i + 3]) << 8) | b[i + 4];
        i += 5;
        if (length & 0x8000) {
            const quint64 count = length & 0x7fff;
            if (count > 4 || n - i < qsizetype(count)) return false;
            length = 0;
            for (quint64 k = 0; k < count; ++k) length = (length << 8) | b[i++];
        }
        if (quint64(n - i) < length) return false;
        Exiv2::StringValue value;
        value.read(std::string(reinterpret_cast<const char*>(b + i), static_cast<size_t>(length)));
        out.add(Exiv2::IptcKey(dataset, record), &value);
        i += qsizetype(length);
    }
    *iptc = out;
    return true;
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
    else ok = writeTiff(picture, file, dpiX, dpiY, &error_);
    if (!ok) return false;
    return writeMetadata(file, picture, properties);
}

bool ImageDestination::writeMetadata(SafeFileWriter& file, const QImage& written, const PropertyDictionaryPtr& properties)
{
    if (!properties) return true;
    const PropertyDictionary& dict = *properties;
    if (dict.exifBlock.isEmpty() && dict.iptcBlock.isEmpty() && dict.xmpPacket.isEmpty()
        && dict.iccProfile.isEmpty())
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
    const bool makerNote = hasMakerNote(exif);
    Exiv2::ExifData writtenExif;
    if (!withMetadata(encoded, dict, exif, exifOrder, written, &result, makerNote ? &writtenExif : nullptr))
        return false;
    // A maker note that did not come back as it went in is left out rather than written broken.
    if (makerNote
        && (!makerNoteCameBack(exif, writtenExif)
            || !makerNoteReadsTheSame(exif, dict.exifBlock, writtenExif, exifBlockIn(result)))) {
        eraseMakerNote(exif);
        if (!withMetadata(encoded, dict, exif, exifOrder, written, &result, nullptr)) return false;
    }
    encoded.clear();
    if (!file.resize(0) || !file.write(result.constData(), result.size())) {
        error_ = file.errorText();
        return false;
    }
    return true;
}

bool ImageDestination::withMetadata(const QByteArray& encoded, const PropertyDictionary& dict,
                                    const Exiv2::ExifData& exif, int exifOrder, const QImage& written,
                                    QByteArray* result, Exiv2::ExifData* writtenExif)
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
            if (rawIptc(dict.iptcBlock, &iptc)
                || Exiv2::IptcParser::decode(iptc, reinterpret_cast<const Exiv2::byte*>(dict.iptcBlock.constData()),
                                             static_cast<uint32_t>(dict.iptcBlock.size()))
                       == 0)
                image->setIptcData(iptc);
        }

        if (!dict.xmpPacket.isEmpty() && canWrite(*image, Exiv2::mdXmp)) {
            const std::string packet(dict.xmpPacket.constData(), static_cast<size_t>(dict.xmpPacket.size()));
            Exiv2::XmpData xmp;
            std::string serialised;
            // Serialised anew only when the layout facts in it must change; otherwise, and when
            // exiv2 cannot parse it, the packet is carried as it came.
            if (Exiv2::XmpParser::decode(xmp, packet) == 0 && fitXmp(xmp, written)
                && Exiv2::XmpParser::encode(serialised, xmp, Exiv2::XmpParser::useCompactFormat) == 0) {
                image->setXmpPacket(withRdfAbout(serialised, packet));
            } else {
                image->setXmpPacket(packet);
            }
            image->writeXmpFromPacket(true);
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
