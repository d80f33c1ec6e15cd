#include "platform/imaging/MetadataReader.h"

#include "platform/imaging/ExifProperties.h"
#include "platform/imaging/IccProfile.h"
#include "platform/imaging/ImageHeader.h"
#include "platform/imaging/IptcProperties.h"
#include "platform/imaging/QuietImageWarnings.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

using Dictionary = std::shared_ptr<PropertyDictionary>;

// What exiv2 read from the file; empty parts when it could not read the file.
struct FileMetadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    std::string xmp;
    QByteArray icc;
    Exiv2::ByteOrder byteOrder = Exiv2::littleEndian;
};

FileMetadata readFileMetadata(const QString& absolutePath)
{
    FileMetadata metadata;
    try {
        // An absolute path, so exiv2 never takes the name for a URL or for standard input.
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(absolutePath).toStdString(), false);
        if (!image.get()) return metadata;
        image->readMetadata();
        metadata.exif = image->exifData();
        metadata.iptc = image->iptcData();
        metadata.xmp = image->xmpPacket();
        metadata.byteOrder = image->byteOrder() == Exiv2::bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian;
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* profile = image->iccProfile();
            metadata.icc = QByteArray(reinterpret_cast<const char*>(profile->pData_), static_cast<int>(profile->size_));
        }
    } catch (const std::exception&) {
        // Unknown type or damaged metadata: the dictionaries then hold what the header says.
    }
    return metadata;
}

// The Exif block to keep whole: the container's own block when it has one, else exiv2's Exif
// data serialised, without the tags that describe the source file's layout.
QByteArray exifBlockOf(const ImageHeader& header, const FileMetadata& metadata)
{
    if (!header.exifBlock.isEmpty()) return header.exifBlock;
    if (metadata.exif.empty()) return QByteArray();
    try {
        Exiv2::ExifData exif = metadata.exif;
        for (auto it = exif.begin(); it != exif.end();) {
            if (it->groupName() == "Image" && ExifProperties::isLayoutTag(it->tagName().c_str())) it = exif.erase(it);
            else ++it;
        }
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, metadata.byteOrder, exif);
        return QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
    } catch (const std::exception&) {
        return QByteArray();
    }
}

QByteArray iptcBlockOf(const FileMetadata& metadata)
{
    if (metadata.iptc.empty()) return QByteArray();
    try {
        const Exiv2::DataBuf block = Exiv2::IptcParser::encode(metadata.iptc);
        return QByteArray(reinterpret_cast<const char*>(block.pData_), static_cast<int>(block.size_));
    } catch (const std::exception&) {
        return QByteArray();
    }
}

QString spaceModelFor(const QString& colorModel, bool indexed)
{
    if (indexed) return QStringLiteral("Indexed");
    if (colorModel == QLatin1String("Gray")) return QStringLiteral("Monochrome");
    return colorModel;
}

void putGroup(PropertyDictionary& dictionary, const QString& name, const Dictionary& group)
{
    if (group && !group->values.isEmpty()) dictionary.values.insert(name, QVariant::fromValue(PropertyDictionaryPtr(group)));
}

// The resolution of one axis in dots per inch from the {TIFF} group's tags: 0 when the tag is
// missing or the unit says the numbers are no resolution. A missing unit means inches.
double exifResolution(const Dictionary& tiff, const QString& tag)
{
    if (!tiff || !tiff->values.contains(tag)) return 0;
    const QVariant unitValue = tiff->values.value(QStringLiteral("ResolutionUnit"));
    const qlonglong unit = unitValue.isValid() ? unitValue.toLongLong() : 2;
    const double perInch = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
    const double value = tiff->values.value(tag).toDouble();
    return value > 0 ? value * perInch : 0;
}

// The top-level entries that every image dictionary has.
void putLayout(PropertyDictionary& dictionary, const ImageHeader& header)
{
    QVariantMap& values = dictionary.values;
    values.insert(QStringLiteral("PixelWidth"), qlonglong(header.width));
    values.insert(QStringLiteral("PixelHeight"), qlonglong(header.height));
    if (header.depth > 0) values.insert(QStringLiteral("Depth"), qlonglong(header.depth));
    if (!header.colorModel.isEmpty()) values.insert(QStringLiteral("ColorModel"), header.colorModel);
    if (header.alphaKnown) values.insert(QStringLiteral("HasAlpha"), header.hasAlpha);
}

// The resolution that the image reader gives a file that records none.
constexpr double kUnrecordedDpi = 72.0;

PropertyDictionaryPtr laterTiffPage(const ImageHeader& page)
{
    auto dictionary = std::make_shared<PropertyDictionary>();
    putLayout(*dictionary, page);
    dictionary->values.insert(QStringLiteral("DPIWidth"), page.densityX > 0 ? page.densityX : kUnrecordedDpi);
    dictionary->values.insert(QStringLiteral("DPIHeight"), page.densityY > 0 ? page.densityY : kUnrecordedDpi);
    if (page.orientation > 0) dictionary->values.insert(QStringLiteral("Orientation"), qlonglong(page.orientation));
    if (!page.tiffTags.isEmpty()) {
        auto tiff = std::make_shared<PropertyDictionary>();
        tiff->values = page.tiffTags;
        putGroup(*dictionary, QStringLiteral("{TIFF}"), tiff);
    }
    return dictionary;
}

// The most frames of a GIF file that get a dictionary, as for the directories of a TIFF file: a few
// bytes a frame would otherwise give a small file hundreds of thousands of dictionaries.
constexpr int kMaxGifFrames = 1024;

// The number of frames (image descriptors) of a GIF file, found by walking its blocks without
// decoding; at least 1, at most kMaxGifFrames.
int gifFrameCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray data = file.readAll();
    const auto byteAt = [&](qint64 i) { return i < data.size() ? static_cast<uchar>(data[static_cast<int>(i)]) : -1; };
    // Skips a chain of data sub-blocks from position; -1 when the file ends inside it.
    const auto skipSubBlocks = [&](qint64 position) -> qint64 {
        for (;;) {
            const int size = byteAt(position);
            if (size < 0) return -1;
            position += 1 + size;
            if (size == 0) return position;
        }
    };
    if (data.size() < 13) return 1;
    qint64 position = 13;
    const int packed = byteAt(10);
    if (packed & 0x80) position += 3LL << ((packed & 7) + 1);
    int frames = 0;
    while (position >= 0 && frames < kMaxGifFrames) {
        const int introducer = byteAt(position);
        if (introducer == 0x21) {
            position = skipSubBlocks(position + 2);
        } else if (introducer == 0x2c) {
            const int flags = byteAt(position + 9);
            if (flags < 0) break;
            ++frames;
            position += 10;
            if (flags & 0x80) position += 3LL << ((flags & 7) + 1);
            position = skipSubBlocks(position + 1);  // after the LZW code size
        } else {
            break;  // the trailer, or damaged data
        }
    }
    return std::max(1, frames);
}

// A GIF frame after the first: the logical screen's layout, as the reader describes every frame.
PropertyDictionaryPtr laterGifFrame(const ImageHeader& header)
{
    auto dictionary = std::make_shared<PropertyDictionary>();
    putLayout(*dictionary, header);
    dictionary->values.insert(QStringLiteral("DPIWidth"), kUnrecordedDpi);
    dictionary->values.insert(QStringLiteral("DPIHeight"), kUnrecordedDpi);
    return dictionary;
}

// Fills what only the decoder (or Qt's header reading) knows for containers not parsed here.
bool completeFromFacts(ImageHeader& header, const QString& path, const PictureFacts* facts)
{
    PictureFacts read;
    if (!facts) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) return header.width > 0 && header.height > 0;
        read.storedSize = size;
        const QImage::Format format = reader.imageFormat();
        read.grey = format == QImage::Format_Mono || format == QImage::Format_MonoLSB
                    || format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
        read.hasAlpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
        read.bitsPerSample = format == QImage::Format_Grayscale16 || format == QImage::Format_RGBX64
                                     || format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied
                                 ? 16
                                 : 8;
        facts = &read;
    }
    if (header.width <= 0 || header.height <= 0) {
        header.width = facts->storedSize.width();
        header.height = facts->storedSize.height();
    }
    if (header.container == ImageHeader::Container::Unknown) {
        header.colorModel = facts->grey ? QStringLiteral("Gray") : QStringLiteral("RGB");
        header.depth = facts->bitsPerSample;
        header.hasAlpha = facts->hasAlpha;
        header.alphaKnown = true;
    }
    return header.width > 0 && header.height > 0;
}

ImageSourceProperties readProperties(const QString& path, const ImageHeader* knownHeader, const PictureFacts* facts)
{
    QuietImageWarnings quiet;
    ImageSourceProperties result;
    const QFileInfo info(path);
    if (!info.isFile()) return result;
    const QString absolutePath = info.absoluteFilePath();

    auto container = std::make_shared<PropertyDictionary>();
    container->values.insert(QStringLiteral("FileSize"), qlonglong(info.size()));
    result.container = container;

    ImageHeader header = knownHeader ? *knownHeader : ImageHeader::read(absolutePath);
    if (!completeFromFacts(header, absolutePath, facts)) return result;
    const FileMetadata metadata = readFileMetadata(absolutePath);

    auto image = std::make_shared<PropertyDictionary>();
    PropertyDictionary& dictionary = *image;
    QVariantMap& values = dictionary.values;
    putLayout(dictionary, header);

    ExifProperties::Groups exif = ExifProperties::build(metadata.exif);
    if (!exif.tiff && !header.tiffTags.isEmpty()) {
        exif.tiff = std::make_shared<PropertyDictionary>();
        exif.tiff->values = header.tiffTags;
    }

    // Resolution: the Exif/TIFF tags with their unit, else the container's own density field.
    const double exifX = exifResolution(exif.tiff, QStringLiteral("XResolution"));
    const double exifY = exifResolution(exif.tiff, QStringLiteral("YResolution"));
    if (exifX > 0) {
        values.insert(QStringLiteral("DPIWidth"), exifX);
        dictionary.exivKeys.insert(QStringLiteral("DPIWidth"), exif.tiff->exivKeys.value(QStringLiteral("XResolution")));
    } else {
        values.insert(QStringLiteral("DPIWidth"), header.densityX > 0 ? header.densityX : kUnrecordedDpi);
    }
    if (exifY > 0) {
        values.insert(QStringLiteral("DPIHeight"), exifY);
        dictionary.exivKeys.insert(QStringLiteral("DPIHeight"), exif.tiff->exivKeys.value(QStringLiteral("YResolution")));
    } else {
        values.insert(QStringLiteral("DPIHeight"), header.densityY > 0 ? header.densityY : kUnrecordedDpi);
    }

    if (exif.tiff && exif.tiff->values.contains(QStringLiteral("Orientation"))) {
        values.insert(QStringLiteral("Orientation"), exif.tiff->values.value(QStringLiteral("Orientation")));
        dictionary.exivKeys.insert(QStringLiteral("Orientation"), exif.tiff->exivKeys.value(QStringLiteral("Orientation")));
    } else if (header.orientation > 0) {
        values.insert(QStringLiteral("Orientation"), qlonglong(header.orientation));
    }

    const QByteArray icc = metadata.icc.isEmpty() ? header.iccProfile : metadata.icc;
    const QString profileName = IccProfile::description(icc);
    if (!profileName.isEmpty()) values.insert(QStringLiteral("ProfileName"), profileName);

    putGroup(dictionary, QStringLiteral("{TIFF}"), exif.tiff);
    putGroup(dictionary, QStringLiteral("{Exif}"), exif.exif);
    putGroup(dictionary, QStringLiteral("{GPS}"), exif.gps);
    putGroup(dictionary, QStringLiteral("{ExifAux}"), exif.aux);
    putGroup(dictionary, QStringLiteral("{MakerCanon}"), exif.makerCanon);
    putGroup(dictionary, QStringLiteral("{MakerNikon}"), exif.makerNikon);
    // IPTC and XMP as the file stores them; exiv2's only for containers not read here (exiv2's
    // own blocks are rebuilt from its decoded values: a time gains a zone, a packet its toolkit).
    dictionary.iptcBlock = !header.iptcBlock.isEmpty() ? header.iptcBlock : iptcBlockOf(metadata);
    dictionary.xmpPacket = !header.xmpPacket.isEmpty() ? header.xmpPacket : QByteArray::fromStdString(metadata.xmp);
    putGroup(dictionary, QStringLiteral("{IPTC}"), IptcProperties::build(dictionary.iptcBlock));
    if (!header.groupName.isEmpty() && !header.group.isEmpty()) {
        auto own = std::make_shared<PropertyDictionary>();
        own->values = header.group;
        putGroup(dictionary, header.groupName, own);
    }

    dictionary.exifBlock = exifBlockOf(header, metadata);
    dictionary.iccProfile = icc;
    dictionary.pngChunks = header.pngChunks;

    result.images << image;
    for (const ImageHeader& page : header.laterPages) result.images << laterTiffPage(page);
    if (header.container == ImageHeader::Container::Gif) {
        const int frames = gifFrameCount(absolutePath);
        for (int frame = 1; frame < frames; ++frame) result.images << laterGifFrame(header);
    }
    result.colorSpaceModel = spaceModelFor(header.colorModel, header.indexed);
    return result;
}

} // namespace

ImageSourceProperties MetadataReader::read(const QString& path)
{
    return readProperties(path, nullptr, nullptr);
}

ImageSourceProperties MetadataReader::read(const QString& path, const ImageHeader& header, const PictureFacts& facts)
{
    return readProperties(path, &header, &facts);
}

} // namespace platform
