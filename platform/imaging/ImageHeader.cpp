#include "platform/imaging/ImageHeader.h"

#include <QFile>
#include <QVariantList>
#include <QtEndian>

#include <tiffio.h>

#include <cmath>

namespace platform {

namespace {

// Limits that keep a damaged or hostile header from making us read much.
constexpr qint64 kMaxExifBlock = 16 << 20;
constexpr qint64 kMaxTextChunk = 64 << 10;
constexpr qint64 kMaxPsdResource = 16 << 20;
constexpr int kMaxTiffPages = 1024;

quint16 be16(const QByteArray& d, int at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(d.constData() + at));
}

quint32 be32(const QByteArray& d, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(d.constData() + at));
}

quint16 le16(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(d.constData() + at));
}

// Exactly length bytes at a position, or an empty array.
QByteArray readAt(QFile& file, qint64 position, qint64 length)
{
    if (length <= 0 || position < 0 || !file.seek(position)) return QByteArray();
    QByteArray data = file.read(length);
    if (data.size() != length) return QByteArray();
    return data;
}

// Dots per inch from a count per centimetre or metre; a file can only hold whole counts there,
// so the intended resolution is the nearest whole dpi.
double dpiFromPerCentimetre(double count)
{
    return std::round(count * 2.54);
}

double dpiFromPerMetre(double count)
{
    return std::round(count * 0.0254);
}

// --- JPEG --------------------------------------------------------------------------------------

void readJpeg(QFile& file, ImageHeader& header)
{
    header.container = ImageHeader::Container::Jpeg;
    header.alphaKnown = true;
    qint64 position = 2;
    int components = 0;
    bool progressive = false;
    for (int segments = 0; segments < 10000; ++segments) {
        QByteArray marker = readAt(file, position, 2);
        if (marker.size() != 2 || static_cast<uchar>(marker[0]) != 0xFF) break;
        uchar code = static_cast<uchar>(marker[1]);
        while (code == 0xFF) {  // fill bytes
            ++position;
            marker = readAt(file, position, 2);
            if (marker.size() != 2) return;
            code = static_cast<uchar>(marker[1]);
        }
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // markers without a length
            position += 2;
            continue;
        }
        if (code == 0xD9 || code == 0xDA) break;  // end of image, start of scan
        const QByteArray lengthBytes = readAt(file, position + 2, 2);
        if (lengthBytes.size() != 2) break;
        const int length = be16(lengthBytes, 0);
        if (length < 2) break;
        const qint64 payload = position + 4;
        const int payloadLength = length - 2;
        if (code == 0xE0 && payloadLength >= 14 && header.groupName.isEmpty()) {
            const QByteArray jfif = readAt(file, payload, 14);
            if (jfif.startsWith(QByteArray("JFIF\0", 5))) {
                const int units = static_cast<uchar>(jfif[7]);
                const int x = be16(jfif, 8);
                const int y = be16(jfif, 10);
                header.groupName = QStringLiteral("{JFIF}");
                header.group.insert(QStringLiteral("JFIFVersion"),
                                    QVariantList{qlonglong(static_cast<uchar>(jfif[5])), qlonglong(static_cast<uchar>(jfif[6]))});
                header.group.insert(QStringLiteral("DensityUnit"), qlonglong(units));
                header.group.insert(QStringLiteral("XDensity"), qlonglong(x));
                header.group.insert(QStringLiteral("YDensity"), qlonglong(y));
                // Units 0 give only the pixel aspect ratio, no resolution.
                if (units == 1) {
                    header.densityX = x;
                    header.densityY = y;
                } else if (units == 2) {
                    header.densityX = dpiFromPerCentimetre(x);
                    header.densityY = dpiFromPerCentimetre(y);
                }
            }
        } else if (code == 0xE1 && payloadLength > 6 && header.exifBlock.isEmpty()) {
            const QByteArray magic = readAt(file, payload, 6);
            if (magic == QByteArray("Exif\0\0", 6)) header.exifBlock = readAt(file, payload + 6, payloadLength - 6);
        } else if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC
                   && payloadLength >= 6) {
            const QByteArray frame = readAt(file, payload, 6);
            if (frame.size() == 6) {
                header.depth = static_cast<uchar>(frame[0]);
                header.height = be16(frame, 1);
                header.width = be16(frame, 3);
                components = static_cast<uchar>(frame[5]);
                progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
            }
        }
        position += 2 + length;
    }
    // Three components are YCbCr or RGB, four CMYK or YCCK: either way the model of the picture.
    if (components == 1) header.colorModel = QStringLiteral("Gray");
    else if (components == 3) header.colorModel = QStringLiteral("RGB");
    else if (components == 4) header.colorModel = QStringLiteral("CMYK");
    if (!header.groupName.isEmpty()) header.group.insert(QStringLiteral("IsProgressive"), progressive);
}

// --- PNG ---------------------------------------------------------------------------------------

QByteArray inflate(const QByteArray& compressed)
{
    // qUncompress wants the expected size in front; it grows its buffer when the guess is short.
    QByteArray framed(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(qMin<qint64>(compressed.size() * 4LL, 1 << 20)),
                          reinterpret_cast<uchar*>(framed.data()));
    framed += compressed;
    return qUncompress(framed);
}

// The text keywords that the image reader lists, under its names.
QString pngTextKey(const QByteArray& keyword)
{
    static const char* const plain[] = {"Title", "Author", "Description", "Copyright", "Software",
                                        "Disclaimer", "Warning", "Source", "Comment"};
    for (const char* name : plain) {
        if (keyword == name) return QString::fromLatin1(name);
    }
    if (keyword == "Creation Time") return QStringLiteral("CreationTime");
    return QString();
}

void readPngText(const QByteArray& type, const QByteArray& data, ImageHeader& header)
{
    const int nul = data.indexOf('\0');
    if (nul <= 0) return;
    const QString key = pngTextKey(data.left(nul));
    if (key.isEmpty()) return;
    QString text;
    if (type == "tEXt") {
        text = QString::fromLatin1(data.mid(nul + 1));
    } else if (type == "zTXt") {
        if (data.size() < nul + 2 || data[nul + 1] != '\0') return;
        text = QString::fromLatin1(inflate(data.mid(nul + 2)));
    } else {  // iTXt: flag, method, language, translated keyword, text
        if (data.size() < nul + 3) return;
        const bool compressed = data[nul + 1] != '\0';
        const int languageEnd = data.indexOf('\0', nul + 3);
        if (languageEnd < 0) return;
        const int translatedEnd = data.indexOf('\0', languageEnd + 1);
        if (translatedEnd < 0) return;
        const QByteArray body = data.mid(translatedEnd + 1);
        text = QString::fromUtf8(compressed ? inflate(body) : body);
    }
    header.group.insert(key, text);
}

void readPng(QFile& file, ImageHeader& header)
{
    header.container = ImageHeader::Container::Png;
    header.alphaKnown = true;
    header.groupName = QStringLiteral("{PNG}");
    qint64 position = 8;
    int colorType = -1;
    for (int chunks = 0; chunks < 1000000; ++chunks) {
        const QByteArray head = readAt(file, position, 8);
        if (head.size() != 8) break;
        const quint32 length = be32(head, 0);
        const QByteArray type = head.mid(4, 4);
        if (length > 0x7fffffffU) break;
        const qint64 data = position + 8;
        if (type == "IHDR" && length >= 13) {
            const QByteArray ihdr = readAt(file, data, 13);
            if (ihdr.size() != 13) break;
            header.width = static_cast<int>(qMin<quint32>(be32(ihdr, 0), 0x7fffffff));
            header.height = static_cast<int>(qMin<quint32>(be32(ihdr, 4), 0x7fffffff));
            header.depth = static_cast<uchar>(ihdr[8]);
            colorType = static_cast<uchar>(ihdr[9]);
            header.group.insert(QStringLiteral("InterlaceType"), qlonglong(static_cast<uchar>(ihdr[12])));
        } else if (type == "pHYs" && length >= 9) {
            const QByteArray phys = readAt(file, data, 9);
            if (phys.size() == 9) {
                const quint32 x = be32(phys, 0);
                const quint32 y = be32(phys, 4);
                if (phys[8] == 1) {  // per metre; unit 0 gives only the aspect ratio
                    header.group.insert(QStringLiteral("XPixelsPerMeter"), qlonglong(x));
                    header.group.insert(QStringLiteral("YPixelsPerMeter"), qlonglong(y));
                    header.densityX = dpiFromPerMetre(x);
                    header.densityY = dpiFromPerMetre(y);
                }
            }
        } else if (type == "gAMA" && length >= 4) {
            const QByteArray gamma = readAt(file, data, 4);
            if (gamma.size() == 4) header.group.insert(QStringLiteral("Gamma"), be32(gamma, 0) / 100000.0);
        } else if (type == "sRGB" && length >= 1) {
            const QByteArray intent = readAt(file, data, 1);
            if (intent.size() == 1) header.group.insert(QStringLiteral("sRGBIntent"), qlonglong(static_cast<uchar>(intent[0])));
        } else if (type == "cHRM" && length >= 32) {
            const QByteArray chrm = readAt(file, data, 32);
            if (chrm.size() == 32) {
                QVariantList values;
                for (int i = 0; i < 8; ++i) values << be32(chrm, i * 4) / 100000.0;
                header.group.insert(QStringLiteral("Chromaticities"), values);
            }
        } else if (type == "tRNS") {
            header.hasAlpha = true;
        } else if (type == "tIME" && length >= 7) {
            const QByteArray time = readAt(file, data, 7);
            if (time.size() == 7) {
                header.group.insert(QStringLiteral("ModificationTime"),
                                    QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", be16(time, 0),
                                                      static_cast<uchar>(time[2]), static_cast<uchar>(time[3]),
                                                      static_cast<uchar>(time[4]), static_cast<uchar>(time[5]),
                                                      static_cast<uchar>(time[6])));
            }
        } else if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length <= kMaxTextChunk) {
            readPngText(type, readAt(file, data, length), header);
        } else if (type == "eXIf" && length <= kMaxExifBlock && header.exifBlock.isEmpty()) {
            header.exifBlock = readAt(file, data, length);
        } else if (type == "IEND") {
            break;
        }
        position = data + length + 4;
    }
    switch (colorType) {
    case 0: header.colorModel = QStringLiteral("Gray"); break;
    case 2: header.colorModel = QStringLiteral("RGB"); break;
    case 3:
        header.colorModel = QStringLiteral("RGB");
        header.indexed = true;
        break;
    case 4:
        header.colorModel = QStringLiteral("Gray");
        header.hasAlpha = true;
        break;
    case 6:
        header.colorModel = QStringLiteral("RGB");
        header.hasAlpha = true;
        break;
    default: break;
    }
}

// --- GIF ---------------------------------------------------------------------------------------

void readGif(QFile& file, ImageHeader& header)
{
    header.container = ImageHeader::Container::Gif;
    const QByteArray screen = readAt(file, 0, 13);
    if (screen.size() != 13) return;
    header.width = le16(screen, 6);
    header.height = le16(screen, 8);
    header.depth = 8;
    header.colorModel = QStringLiteral("RGB");
    header.indexed = true;
    header.alphaKnown = true;
    const int packed = static_cast<uchar>(screen[10]);
    qint64 position = 13;
    if (packed & 0x80) position += 3LL << ((packed & 7) + 1);
    // Extensions before the first image: a graphic control block may name a transparent index.
    for (int blocks = 0; blocks < 10000; ++blocks) {
        const QByteArray introducer = readAt(file, position, 2);
        if (introducer.size() != 2 || introducer[0] != 0x21) break;
        const int label = static_cast<uchar>(introducer[1]);
        position += 2;
        for (int sub = 0; sub < 100000; ++sub) {
            const QByteArray size = readAt(file, position, 1);
            if (size.isEmpty()) return;
            const int n = static_cast<uchar>(size[0]);
            if (n == 0) {
                ++position;
                break;
            }
            if (label == 0xF9 && sub == 0 && n >= 1) {
                const QByteArray control = readAt(file, position + 1, 1);
                if (!control.isEmpty() && (control[0] & 1)) header.hasAlpha = true;
            }
            position += 1 + n;
        }
    }
}

// --- Photoshop ---------------------------------------------------------------------------------

void readPsdResources(QFile& file, qint64 position, qint64 end, ImageHeader& header)
{
    while (position + 12 <= end) {
        const QByteArray head = readAt(file, position, 7);
        if (head.size() != 7) return;
        const QByteArray signature = head.left(4);
        if (signature != "8BIM" && signature != "MeSa" && signature != "AgHg" && signature != "PHUT"
            && signature != "DCSR")
            return;
        const int id = be16(head, 4);
        const int nameLength = static_cast<uchar>(head[6]);
        qint64 at = position + 6 + ((1 + nameLength + 1) & ~1);
        const QByteArray sizeBytes = readAt(file, at, 4);
        if (sizeBytes.size() != 4) return;
        const qint64 size = be32(sizeBytes, 0);
        at += 4;
        if (size > end - at) return;
        if (signature == "8BIM" && size <= kMaxPsdResource) {
            if (id == 1005 && size >= 16) {
                // Fixed 16.16 pixels per inch, whatever unit the document displays.
                const QByteArray info = readAt(file, at, 16);
                if (info.size() == 16) {
                    header.densityX = be32(info, 0) / 65536.0;
                    header.densityY = be32(info, 8) / 65536.0;
                }
            } else if (id == 1039) {
                header.iccProfile = readAt(file, at, size);
            } else if (id == 1058 && header.exifBlock.isEmpty()) {
                header.exifBlock = readAt(file, at, size);
            }
        }
        position = at + ((size + 1) & ~1LL);
    }
}

void readPsd(QFile& file, ImageHeader& header)
{
    header.container = ImageHeader::Container::Psd;
    const QByteArray head = readAt(file, 0, 26);
    if (head.size() != 26) return;
    const int channels = be16(head, 12);
    header.height = static_cast<int>(qMin<quint32>(be32(head, 14), 0x7fffffff));
    header.width = static_cast<int>(qMin<quint32>(be32(head, 18), 0x7fffffff));
    header.depth = be16(head, 22);
    const int mode = be16(head, 24);
    int base = 1;
    switch (mode) {
    case 0: case 1: case 8: header.colorModel = QStringLiteral("Gray"); break;
    case 2:
        header.colorModel = QStringLiteral("RGB");
        header.indexed = true;
        break;
    case 3: header.colorModel = QStringLiteral("RGB"); base = 3; break;
    case 4: header.colorModel = QStringLiteral("CMYK"); base = 4; break;
    case 9: header.colorModel = QStringLiteral("Lab"); base = 3; break;
    default: base = channels; break;
    }
    header.alphaKnown = true;
    header.hasAlpha = channels > base;

    const QByteArray modeLength = readAt(file, 26, 4);
    if (modeLength.size() != 4) return;
    const qint64 resources = 26 + 4 + static_cast<qint64>(be32(modeLength, 0));
    const QByteArray resourcesLength = readAt(file, resources, 4);
    if (resourcesLength.size() != 4) return;
    readPsdResources(file, resources + 4, resources + 4 + be32(resourcesLength, 0), header);
}

// --- TIFF --------------------------------------------------------------------------------------

QString tiffText(TIFF* tif, ttag_t tag)
{
    char* text = nullptr;
    if (!TIFFGetField(tif, tag, &text) || !text) return QString();
    return QString::fromUtf8(text);
}

void readTiffPage(TIFF* tif, ImageHeader& page)
{
    page.container = ImageHeader::Container::Tiff;
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    page.width = static_cast<int>(qMin<uint32_t>(width, 0x7fffffff));
    page.height = static_cast<int>(qMin<uint32_t>(height, 0x7fffffff));
    uint16_t bits = 1;
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    page.depth = bits;
    uint16_t photometric = 0;
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (!hasPhotometric) photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MASK:
    case PHOTOMETRIC_LOGL: page.colorModel = QStringLiteral("Gray"); break;
    case PHOTOMETRIC_PALETTE:
        page.colorModel = QStringLiteral("RGB");
        page.indexed = true;
        break;
    case PHOTOMETRIC_SEPARATED: page.colorModel = QStringLiteral("CMYK"); break;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: page.colorModel = QStringLiteral("Lab"); break;
    default: page.colorModel = QStringLiteral("RGB"); break;
    }
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    page.alphaKnown = true;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 && extraKinds) {
        // An unspecified extra sample counts as alpha beside three or more colour samples, as
        // libtiff's own RGBA reader takes it.
        page.hasAlpha = extraKinds[0] != EXTRASAMPLE_UNSPECIFIED || samples > 3;
    }

    uint16_t planes = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planes);
    page.separatePlanes = planes == PLANARCONFIG_SEPARATE && samples > 1;

    uint16_t orientation = 0;
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation)) page.orientation = orientation;

    QVariantMap& tags = page.tiffTags;
    uint16_t compression = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    tags.insert(QStringLiteral("Compression"), qlonglong(compression));
    if (hasPhotometric) tags.insert(QStringLiteral("PhotometricInterpretation"), qlonglong(photometric));
    if (page.orientation) tags.insert(QStringLiteral("Orientation"), qlonglong(page.orientation));
    float xResolution = 0;
    float yResolution = 0;
    uint16_t unit = RESUNIT_INCH;
    const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution);
    const bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution);
    const bool hasUnit = TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (hasX) tags.insert(QStringLiteral("XResolution"), double(xResolution));
    if (hasY) tags.insert(QStringLiteral("YResolution"), double(yResolution));
    if (hasUnit) tags.insert(QStringLiteral("ResolutionUnit"), qlonglong(unit));
    const double perInch = unit == RESUNIT_INCH ? 1.0 : unit == RESUNIT_CENTIMETER ? 2.54 : 0.0;
    if (hasX && xResolution > 0) page.densityX = xResolution * perInch;
    if (hasY && yResolution > 0) page.densityY = yResolution * perInch;
    const struct {
        ttag_t tag;
        const char* key;
    } texts[] = {{TIFFTAG_DOCUMENTNAME, "DocumentName"}, {TIFFTAG_IMAGEDESCRIPTION, "ImageDescription"},
                 {TIFFTAG_MAKE, "Make"},                 {TIFFTAG_MODEL, "Model"},
                 {TIFFTAG_PAGENAME, "PageName"},         {TIFFTAG_SOFTWARE, "Software"},
                 {TIFFTAG_DATETIME, "DateTime"},         {TIFFTAG_ARTIST, "Artist"},
                 {TIFFTAG_HOSTCOMPUTER, "HostComputer"}, {TIFFTAG_COPYRIGHT, "Copyright"}};
    for (const auto& text : texts) {
        const QString value = tiffText(tif, text.tag);
        if (!value.isNull()) tags.insert(QString::fromLatin1(text.key), value);
    }
}

void readTiff(const QString& path, ImageHeader& header)
{
    header.container = ImageHeader::Container::Tiff;
    // "m": no memory mapping; only the directories are read.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rm");
    if (!tif) return;
    readTiffPage(tif, header);
    while (header.laterPages.size() + 1 < static_cast<size_t>(kMaxTiffPages) && TIFFReadDirectory(tif)) {
        ImageHeader page;
        readTiffPage(tif, page);
        header.laterPages.push_back(std::move(page));
    }
    TIFFClose(tif);
}

} // namespace

ImageHeader ImageHeader::read(const QString& path)
{
    ImageHeader header;
    QFile file(path);
    // Unbuffered: the walk reads a few bytes at scattered places.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return header;
    const QByteArray magic = file.read(8);
    if (magic.startsWith("\xFF\xD8\xFF")) {
        readJpeg(file, header);
    } else if (magic == QByteArray("\x89PNG\r\n\x1A\n", 8)) {
        readPng(file, header);
    } else if (magic.startsWith("GIF87a") || magic.startsWith("GIF89a")) {
        readGif(file, header);
    } else if (magic.startsWith("8BPS")) {
        readPsd(file, header);
    } else if (magic.startsWith(QByteArray("II*\0", 4)) || magic.startsWith(QByteArray("MM\0*", 4))
               || magic.startsWith(QByteArray("II+\0", 4)) || magic.startsWith(QByteArray("MM\0+", 4))) {
        file.close();
        readTiff(path, header);
    }
    return header;
}

} // namespace platform
