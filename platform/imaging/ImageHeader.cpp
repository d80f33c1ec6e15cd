/*
 * Reads the header of a JPEG, PNG, GIF, Photoshop or TIFF file without decoding its pixels: size,
 * depth, colour model, alpha, resolution, orientation, the raw metadata blocks (Exif, IPTC, XMP,
 * ICC profile) and a dictionary of per-format header fields. ImageHeader::read picks a reader from
 * the first eight bytes. Each reader walks the file's segments, chunks, blocks or resources with
 * readAt, which returns exactly the bytes asked for or nothing, so a truncated file ends the walk
 * with whatever was found before it. Caps on loop counts and block sizes bound the work on damaged
 * input. A TIFF is read in two passes: first its first directory's IPTC, XMP and Photoshop blocks
 * through the QFile, then, once that file is closed, each page's fields through libtiff.
 */
#include "platform/imaging/ImageHeader.h"

#include "platform/imaging/IimDatasets.h"
#include "platform/imaging/PhotoshopResources.h"

#include <QFile>
#include <QVariantList>
#include <QtEndian>

#include <tiffio.h>
#include <zlib.h>

#include <cmath>

namespace platform {

namespace {

// Limits that keep a damaged or hostile header from making us read much.
constexpr qint64 kMaxExifBlock = 16 << 20;
// Text chunks longer than this are still carried into a PNG copy but are not put into the
// dictionary. The default inflate limit is 64 times this, which is 4 MiB.
constexpr qint64 kMaxTextChunk = 64 << 10;
// A bigger 8BIM resource is stepped over, not read.
constexpr qint64 kMaxPsdResource = 16 << 20;
// The first page counts too: the header itself plus at most 1023 later pages.
constexpr int kMaxTiffPages = 1024;
// The IPTC block, XMP packet and Photoshop resources read whole: at most this many bytes each.
constexpr qint64 kMaxMetadataBlock = 16 << 20;
// A PNG's chunks carried into a PNG copy: at most this many, of at most this many bytes in all.
constexpr int kMaxCarriedChunks = 4096;
constexpr qint64 kMaxCarriedBytes = 32 << 20;

// These read big- and little-endian integers at a byte offset. They do no bounds check of their
// own.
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
    // A negative position, a failed seek, a request for nothing and a short read at the end of the
    // file all give an empty array. Callers therefore test the size rather than handle partial
    // data.
    if (length <= 0 || position < 0 || !file.seek(position)) return QByteArray();
    QByteArray data = file.read(length);
    if (data.size() != length) return QByteArray();
    return data;
}

// Dots per inch from a count per centimetre or metre; a file can only hold whole counts there,
// so the intended resolution is the nearest whole dpi.
double dpiFromPerCentimetre(double count)
{
    // For example, 118 per centimetre gives 299.72, which rounds to 300 dpi.
    return std::round(count * 2.54);
}

double dpiFromPerMetre(double count)
{
    // For example, 11811 per metre gives 299.9994, which rounds to 300 dpi.
    return std::round(count * 0.0254);
}

// --- JPEG --------------------------------------------------------------------------------------

void readJpeg(QFile& file, ImageHeader& header)
{
    // A JPEG holds no alpha channel, so alpha is known without reading any further.
    header.container = ImageHeader::Container::Jpeg;
    header.alphaKnown = true;
    // The walk starts just past the two bytes of the start-of-image marker.
    qint64 position = 2;
    int components = 0;
    bool progressive = false;
    QByteArray photoshop;
    // The segment cap ends the walk on a file whose lengths never reach a scan.
    for (int segments = 0; segments < 10000; ++segments) {
        QByteArray marker = readAt(file, position, 2);
        // Anything other than 0xFF where a marker should begin ends the walk, and what was found
        // up to there is kept.
        if (marker.size() != 2 || static_cast<uchar>(marker[0]) != 0xFF) break;
        uchar code = static_cast<uchar>(marker[1]);
        while (code == 0xFF) {  // fill bytes
            // Each extra 0xFF moves position by one, so position keeps pointing at the 0xFF just
            // before the code.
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
        // The length counts its own two bytes but not the marker's, so a value under 2 can only
        // come from damage.
        const int length = be16(lengthBytes, 0);
        if (length < 2) break;
        // The payload begins after the two marker bytes and the two length bytes.
        const qint64 payload = position + 4;
        const int payloadLength = length - 2;
        // Only the first JFIF APP0 is read; a set groupName marks it as done. Its 14 bytes hold
        // the identifier, the version, the unit and the two densities.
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
        } else if (code == 0xE1 && payloadLength > 6) {
            // An APP1 segment is Exif when it starts with the Exif identifier, or XMP when it
            // equals Adobe's namespace identifier; only the first of each is kept. magic reads at
            // most 29 bytes, so a short Exif segment still matches on its six-byte prefix.
            static const QByteArray xmpMagic("http://ns.adobe.com/xap/1.0/\0", 29);
            const QByteArray magic = readAt(file, payload, qMin(payloadLength, 29));
            if (magic.startsWith(QByteArray("Exif\0\0", 6))) {
                // The kept block starts at the TIFF header, just after the six identifier bytes.
                if (header.exifBlock.isEmpty()) header.exifBlock = readAt(file, payload + 6, payloadLength - 6);
            } else if (magic == xmpMagic && header.xmpPacket.isEmpty()) {
                header.xmpPacket = readAt(file, payload + 29, payloadLength - 29);
            }
        } else if (code == 0xED && payloadLength > 14) {
            // Photoshop's resources, split over as many APP13 segments as they need.
            if (readAt(file, payload, 14) == QByteArray("Photoshop 3.0\0", 14) && photoshop.size() < kMaxMetadataBlock)
                photoshop += readAt(file, payload + 14, payloadLength - 14);
        } else if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC
                   && payloadLength >= 6) {
            // These are start-of-frame markers. The codes left out of the range (DHT, JPG, DAC)
            // are not frames. The payload gives the sample precision, then the height before the
            // width, then the component count. A later frame overwrites an earlier one.
            const QByteArray frame = readAt(file, payload, 6);
            if (frame.size() == 6) {
                header.depth = static_cast<uchar>(frame[0]);
                header.height = be16(frame, 1);
                header.width = be16(frame, 3);
                components = static_cast<uchar>(frame[5]);
                progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
            }
        }
        // This steps past the marker, the length field and the payload. The length already counts
        // itself, so only the marker's 2 bytes are added.
        position += 2 + length;
    }
    // IPTC in a JPEG comes only from the Photoshop resources, and it is looked up once every APP13
    // segment before the scan has been joined.
    header.iptcBlock = PhotoshopResources::find(photoshop, PhotoshopResources::kIptc);
    // Three components are YCbCr or RGB, four CMYK or YCCK: either way the model of the picture.
    if (components == 1) header.colorModel = QStringLiteral("Gray");
    else if (components == 3) header.colorModel = QStringLiteral("RGB");
    else if (components == 4) header.colorModel = QStringLiteral("CMYK");
    // IsProgressive goes into the JFIF group only, so a JPEG without JFIF reports no progressive
    // flag.
    if (!header.groupName.isEmpty()) header.group.insert(QStringLiteral("IsProgressive"), progressive);
}

// --- PNG ---------------------------------------------------------------------------------------

// A zlib stream inflated, at most limit bytes of it; empty when it is damaged or inflates to more.
QByteArray inflate(const QByteArray& compressed, qint64 limit = kMaxTextChunk * 64)
{
    // Zero-initialising the stream leaves zalloc and zfree null, so zlib uses its default
    // allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return QByteArray();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    char buffer[16384];
    int status = Z_OK;
    // Each pass fills the 16 KiB buffer and appends what was made. Going past the limit is turned
    // into a data error, so the result is empty rather than cut short.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = ::inflate(&stream, Z_NO_FLUSH);
        const qint64 made = qint64(sizeof buffer) - stream.avail_out;
        if (out.size() + made > limit) {
            status = Z_DATA_ERROR;
            break;
        }
        out.append(buffer, static_cast<int>(made));
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // the stream ends early
    }
    inflateEnd(&stream);
    // The loop can only end on a status other than Z_OK. Only a stream that reaches its end
    // returns bytes; a damaged stream, one cut short or one over the limit returns empty.
    return status == Z_STREAM_END ? out : QByteArray();
}

// The bytes of an ImageMagick raw profile text: a line with the profile's name, its length in
// decimal, then that many bytes as hexadecimal digits in lines. Empty when it is none.
QByteArray rawProfileBytes(const QByteArray& text)
{
    // For example, after the name line, "   2\nab01" gives length 2 and the bytes 0xAB and 0x01.
    int at = 0;
    const int n = text.size();
    while (at < n && text[at] == '\n') ++at;
    const int nameEnd = text.indexOf('\n', at);
    if (nameEnd < 0) return QByteArray();
    at = nameEnd + 1;
    while (at < n && (text[at] == ' ' || text[at] == '\n')) ++at;
    qint64 length = 0;
    int digits = 0;
    while (at < n && text[at] >= '0' && text[at] <= '9' && digits < 10) {
        length = length * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    // At most ten digits are read, so the length cannot overflow. A length needing more hex digits
    // than the rest of the text holds is rejected before any memory is reserved.
    if (digits == 0 || length <= 0 || length > (n - at) / 2) return QByteArray();
    QByteArray bytes;
    bytes.reserve(static_cast<int>(length));
    int high = -1;
    // Spaces and line breaks between digits are skipped, and any other non-hex character fails the
    // whole profile. Digits past the declared length are ignored.
    for (; at < n && bytes.size() < length; ++at) {
        const char c = text[at];
        int value = -1;
        if (c >= '0' && c <= '9') value = c - '0';
        else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
        else if (c == '\n' || c == ' ' || c == '\r') continue;
        else return QByteArray();
        // Two digits make one byte, high nibble first.
        if (high < 0) {
            high = value;
        } else {
            bytes.append(static_cast<char>(high << 4 | value));
            high = -1;
        }
    }
    // A text that ends before the declared length is reached gives empty.
    return bytes.size() == length ? bytes : QByteArray();
}

// The text keywords that the image reader lists, under its names.
QString pngTextKey(const QByteArray& keyword)
{
    // Keywords are matched exactly, including case. Any other keyword stays out of the dictionary,
    // though readPng may still carry its chunk.
    static const char* const plain[] = {"Title", "Author", "Description", "Copyright", "Software",
                                        "Disclaimer", "Warning", "Source", "Comment"};
    for (const char* name : plain) {
        if (keyword == name) return QString::fromLatin1(name);
    }
    // This is the only renamed keyword: its space is dropped.
    if (keyword == "Creation Time") return QStringLiteral("CreationTime");
    return QString();
}

// The text of a tEXt, zTXt or iTXt chunk's data as bytes (Latin-1 for the first two, UTF-8 for
// iTXt), inflated when compressed, at most limit bytes; false when the chunk is damaged.
bool pngTextBody(const QByteArray& type, const QByteArray& data, int nul, qint64 limit, QByteArray* body)
{
    // nul is the index of the keyword's terminating NUL, which the caller found. A tEXt chunk's
    // text is everything after it.
    if (type == "tEXt") {
        *body = data.mid(nul + 1);
        return true;
    }
    if (type == "zTXt") {
        // A zTXt chunk needs compression method 0 after the keyword. A failed inflate still
        // returns true, with an empty body.
        if (data.size() < nul + 2 || data[nul + 1] != '\0') return false;
        *body = inflate(data.mid(nul + 2), limit);
        return true;
    }
    // iTXt: flag, method, language, translated keyword, text
    if (data.size() < nul + 3) return false;
    // The compression flag sits right after the keyword's NUL and the method byte follows it, so
    // the language tag starts at nul + 3.
    const bool compressed = data[nul + 1] != '\0';
    const int languageEnd = data.indexOf('\0', nul + 3);
    if (languageEnd < 0) return false;
    const int translatedEnd = data.indexOf('\0', languageEnd + 1);
    if (translatedEnd < 0) return false;
    // The text starts after the NUL that ends the translated keyword.
    const QByteArray text = data.mid(translatedEnd + 1);
    *body = compressed ? inflate(text, limit) : text;
    // A damaged compressed iTXt text still returns true, with body empty.
    return true;
}

// The metadata blocks in a text chunk (the XMP packet, ImageMagick's raw profiles); true when the
// chunk is one of those, which a PNG copy writes from the blocks rather than as it is.
bool readPngBlock(const QByteArray& type, const QByteArray& data, int nul, ImageHeader& header, QByteArray* photoshop)
{
    // The keyword is the bytes before the first NUL.
    const QByteArray keyword = data.left(nul);
    static const QByteArray rawProfile("Raw profile type ");
    // The first XMP packet wins. A later XMP chunk is still claimed, so it is neither read as text
    // nor carried.
    if (keyword == "XML:com.adobe.xmp") {
        QByteArray packet;
        if (header.xmpPacket.isEmpty() && pngTextBody(type, data, nul, kMaxMetadataBlock, &packet)) header.xmpPacket = packet;
        return true;
    }
    // Only ImageMagick's raw-profile keywords are claimed from here on. The profile name after the
    // prefix is matched in lower case.
    if (!keyword.startsWith(rawProfile)) return false;
    const QByteArray name = keyword.mid(rawProfile.size()).toLower();
    QByteArray text;
    // A raw profile is hex text with two digits per byte plus line breaks, so its limit is twice
    // the block limit plus some slack. A damaged chunk is still claimed and dropped.
    if (!pngTextBody(type, data, nul, 2 * kMaxMetadataBlock + 4096, &text)) return true;
    if (name == "iptc" && header.iptcBlock.isEmpty()) {
        const QByteArray profile = rawProfileBytes(text);
        // Either the IIM block itself or Photoshop resources holding it.
        const QByteArray inResources = PhotoshopResources::find(profile, PhotoshopResources::kIptc);
        // A profile that starts with a resource signature is searched for the IPTC resource.
        // Anything else is taken as the IIM datasets themselves.
        header.iptcBlock = profile.startsWith("8BIM") ? inResources : profile;
    } else if (name == "xmp" && header.xmpPacket.isEmpty()) {
        // An IPTC or 8BIM profile is only read while no earlier source filled that slot; this
        // holds for XMP too.
        header.xmpPacket = rawProfileBytes(text);
    } else if (name == "8bim" && photoshop->isEmpty()) {
        *photoshop = rawProfileBytes(text);
    }
    return true;
}

// Puts the value of a known text keyword into the {PNG} group, decoding iTXt as UTF-8 and tEXt and
// zTXt as Latin-1.
void readPngText(const QByteArray& type, const QByteArray& data, int nul, ImageHeader& header)
{
    const QString key = pngTextKey(data.left(nul));
    if (key.isEmpty()) return;
    QByteArray body;
    if (!pngTextBody(type, data, nul, kMaxTextChunk * 64, &body)) return;
    header.group.insert(key, type == "iTXt" ? QString::fromUtf8(body) : QString::fromLatin1(body));
}

// A bKGD chunk as 8-bit colour samples give it: grey levels and palette indices become the colour
// they stand for, 16-bit samples are scaled. Empty when it cannot be read.
QByteArray colourBackground(const QByteArray& data, int colorType, int depth, const QByteArray& palette)
{
    // sample scales a big-endian 16-bit field to 8 bits. 16-bit values are rounded, so 32768
    // becomes 128. Depths 1 to 7 are stretched to the full range, so a 2-bit value of 1 becomes
    // 85. 8-bit values pass through unchanged.
    const auto sample = [&](int at) {
        const int value = be16(data, at);
        if (depth == 16) return (value * 255 + 32767) / 65535;
        if (depth >= 1 && depth < 8) return value * 255 / ((1 << depth) - 1);
        return value;
    };
    // The result is the six data bytes of an RGB bKGD: each 8-bit value sits in the low byte of
    // its big-endian 16-bit field, and the high bytes are zero.
    QByteArray rgb(6, '\0');
    int red = 0;
    int green = 0;
    int blue = 0;
    if ((colorType == 0 || colorType == 4) && data.size() >= 2) {
        red = green = blue = sample(0);
    } else if ((colorType == 2 || colorType == 6) && data.size() >= 6) {
        red = sample(0);
        green = sample(2);
        blue = sample(4);
    } else if (colorType == 3 && data.size() >= 1) {
        const int index = static_cast<uchar>(data[0]);
        // An index past the palette read so far gives empty. So does any palette index when PLTE
        // has not yet been seen.
        if (3 * index + 3 > palette.size()) return QByteArray();
        red = static_cast<uchar>(palette[3 * index]);
        green = static_cast<uchar>(palette[3 * index + 1]);
        blue = static_cast<uchar>(palette[3 * index + 2]);
    } else {
        return QByteArray();
    }
    // An 8-bit sample above 255 does not fit the 8-bit result, so it gives empty.
    if (red > 255 || green > 255 || blue > 255) return QByteArray();
    rgb[1] = static_cast<char>(red);
    rgb[3] = static_cast<char>(green);
    rgb[5] = static_cast<char>(blue);
    return rgb;
}

// A whole chunk (length, type, data, CRC) for the chunks a PNG copy carries.
QByteArray wholeChunk(const QByteArray& type, const QByteArray& data)
{
    // The length field is the data's size in big-endian order. The CRC covers the type and the
    // data but not the length.
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), reinterpret_cast<uchar*>(chunk.data()));
    chunk += type + data;
    const QByteArray typed = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()));
    QByteArray crcBytes(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(crc), reinterpret_cast<uchar*>(crcBytes.data()));
    return chunk + crcBytes;
}

void carryPngChunk(ImageHeader& header, qint64& carried, const QByteArray& chunk)
{
    // A chunk is dropped when it is empty, when 4096 chunks are already kept, or when it would
    // push the total past 32 MiB. A smaller chunk later on can still fit the byte total.
    if (chunk.isEmpty() || header.pngChunks.size() >= kMaxCarriedChunks || carried + chunk.size() > kMaxCarriedBytes) return;
    carried += chunk.size();
    header.pngChunks.append(chunk);
}

void readPng(QFile& file, ImageHeader& header)
{
    // PNG states alpha through its colour type or a tRNS chunk, so alpha counts as known.
    header.container = ImageHeader::Container::Png;
    header.alphaKnown = true;
    header.groupName = QStringLiteral("{PNG}");
    // The walk starts after the eight-byte signature.
    qint64 position = 8;
    int colorType = -1;
    int bitDepth = 0;
    QByteArray palette;
    QByteArray photoshop;
    qint64 carried = 0;
    // The chunk cap ends the walk on a file that never reaches IEND, and a short read of a chunk
    // head ends it too.
    for (int chunks = 0; chunks < 1000000; ++chunks) {
        const QByteArray head = readAt(file, position, 8);
        if (head.size() != 8) break;
        const quint32 length = be32(head, 0);
        const QByteArray type = head.mid(4, 4);
        // PNG chunk lengths never exceed 2^31 − 1, so a larger value ends the walk as damage.
        if (length > 0x7fffffffU) break;
        const qint64 data = position + 8;
        // Width and height are capped to fit an int. bitDepth and colorType are kept for a later
        // bKGD chunk, which gives empty without them.
        if (type == "IHDR" && length >= 13) {
            const QByteArray ihdr = readAt(file, data, 13);
            if (ihdr.size() != 13) break;
            header.width = static_cast<int>(qMin<quint32>(be32(ihdr, 0), 0x7fffffff));
            header.height = static_cast<int>(qMin<quint32>(be32(ihdr, 4), 0x7fffffff));
            header.depth = static_cast<uchar>(ihdr[8]);
            bitDepth = header.depth;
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
        } else if (type == "PLTE" && length <= 768) {
            // A PLTE longer than 256 three-byte entries is not read.
            palette = readAt(file, data, length);
        } else if (type == "bKGD" && length <= 6) {
            carryPngChunk(header, carried, wholeChunk(type, colourBackground(readAt(file, data, length), colorType, bitDepth, palette)));
        } else if (type == "gAMA" && length >= 4) {
            const QByteArray gamma = readAt(file, data, 4);
            // The stored value is gamma times 100000, so 45455 reads as 0.45455.
            if (gamma.size() == 4) header.group.insert(QStringLiteral("Gamma"), be32(gamma, 0) / 100000.0);
        } else if (type == "sRGB" && length >= 1) {
            const QByteArray intent = readAt(file, data, 1);
            if (intent.size() == 1) header.group.insert(QStringLiteral("sRGBIntent"), qlonglong(static_cast<uchar>(intent[0])));
        } else if (type == "cHRM" && length >= 32) {
            const QByteArray chrm = readAt(file, data, 32);
            if (chrm.size() == 32) {
                QVariantList values;
                // The white point's x and y come first, then the x and y of red, green and blue,
                // each stored times 100000.
                for (int i = 0; i < 8; ++i) values << be32(chrm, i * 4) / 100000.0;
                header.group.insert(QStringLiteral("Chromaticities"), values);
            }
        } else if (type == "tRNS") {
            // Any tRNS chunk marks alpha, whatever the colour type.
            header.hasAlpha = true;
        } else if (type == "tIME" && length >= 7) {
            const QByteArray time = readAt(file, data, 7);
            if (time.size() == 7) {
                // The year is two bytes, followed by month, day, hour, minute and second,
                // formatted as "YYYY:MM:DD hh:mm:ss".
                header.group.insert(QStringLiteral("ModificationTime"),
                                    QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", be16(time, 0),
                                                      static_cast<uchar>(time[2]), static_cast<uchar>(time[3]),
                                                      static_cast<uchar>(time[4]), static_cast<uchar>(time[5]),
                                                      static_cast<uchar>(time[6])));
            }
        } else if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length <= kMaxMetadataBlock) {
            // Only text chunks within the metadata limit are read. A chunk whose keyword is empty
            // or has no terminating NUL is neither read nor carried.
            const QByteArray text = readAt(file, data, length);
            const int nul = text.indexOf('\0');
            // Metadata text is kept as blocks, which a copy writes itself. Any other text is read
            // into the group when it is small enough, and it is carried as it stands, with its
            // length and CRC.
            if (nul > 0 && !readPngBlock(type, text, nul, header, &photoshop)) {
                if (length <= kMaxTextChunk) readPngText(type, text, nul, header);
                carryPngChunk(header, carried, readAt(file, position, qint64(length) + 12));
            }
        } else if (type == "eXIf" && length <= kMaxExifBlock && header.exifBlock.isEmpty()) {
            // Only the first eXIf chunk within the limit is kept.
            header.exifBlock = readAt(file, data, length);
        } else if (type == "IEND") {
            break;
        }
        // These four chunk types are carried whole after any parsing above, whatever their length.
        if (type == "tIME" || type == "cHRM" || type == "gAMA" || type == "sRGB")
            carryPngChunk(header, carried, readAt(file, position, qint64(length) + 12));
        // The next chunk starts past this one's data and its four-byte CRC.
        position = data + length + 4;
    }
    // The IPTC resource from an 8BIM raw profile is used only when no IPTC raw profile gave a
    // block.
    if (header.iptcBlock.isEmpty()) header.iptcBlock = PhotoshopResources::find(photoshop, PhotoshopResources::kIptc);
    // The colour type comes from IHDR. A palette image reports RGB with indexed set. Without IHDR,
    // colorType stays -1 and no model is set.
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
    // Only the logical screen descriptor and the extensions before the first image are read.
    header.container = ImageHeader::Container::Gif;
    const QByteArray screen = readAt(file, 0, 13);
    if (screen.size() != 13) return;
    // Width and height are little-endian at offsets 6 and 8. GIF pixels are palette indices, so
    // they are reported as 8-bit indexed RGB.
    header.width = le16(screen, 6);
    header.height = le16(screen, 8);
    header.depth = 8;
    header.colorModel = QStringLiteral("RGB");
    header.indexed = true;
    header.alphaKnown = true;
    const int packed = static_cast<uchar>(screen[10]);
    qint64 position = 13;
    // When the top bit is set, a global colour table of 2^(n+1) three-byte entries follows the
    // descriptor, where n is the low three bits; for n = 7 that is 768 bytes.
    if (packed & 0x80) position += 3LL << ((packed & 7) + 1);
    // Extensions before the first image: a graphic control block may name a transparent index.
    for (int blocks = 0; blocks < 10000; ++blocks) {
        const QByteArray introducer = readAt(file, position, 2);
        // Any byte other than the extension introducer, such as an image descriptor, ends the
        // loop, and the alpha found so far is kept.
        if (introducer.size() != 2 || introducer[0] != 0x21) break;
        const int label = static_cast<uchar>(introducer[1]);
        position += 2;
        // Each sub-block starts with its size byte, and a size of 0 ends the extension.
        for (int sub = 0; sub < 100000; ++sub) {
            const QByteArray size = readAt(file, position, 1);
            if (size.isEmpty()) return;
            const int n = static_cast<uchar>(size[0]);
            if (n == 0) {
                ++position;
                break;
            }
            // The graphic control extension's first sub-block starts with its packed flags. Their
            // lowest bit says that a transparent index is given.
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
    // A resource needs at least a signature, an id, an empty padded name and a size, which is 12
    // bytes.
    while (position + 12 <= end) {
        const QByteArray head = readAt(file, position, 7);
        if (head.size() != 7) return;
        const QByteArray signature = head.left(4);
        // Any signature other than these ends the walk.
        if (signature != "8BIM" && signature != "MeSa" && signature != "AgHg" && signature != "PHUT"
            && signature != "DCSR")
            return;
        const int id = be16(head, 4);
        const int nameLength = static_cast<uchar>(head[6]);
        // The name is a Pascal string padded so that its length byte and text together have an
        // even length. An empty name takes 2 bytes and a three-letter name takes 4.
        qint64 at = position + 6 + ((1 + nameLength + 1) & ~1);
        const QByteArray sizeBytes = readAt(file, at, 4);
        if (sizeBytes.size() != 4) return;
        const qint64 size = be32(sizeBytes, 0);
        at += 4;
        // A size reaching past the section ends the walk, rather than reading into what follows.
        if (size > end - at) return;
        // Only 8BIM resources within the size limit are read; all others are stepped over by their
        // size.
        if (signature == "8BIM" && size <= kMaxPsdResource) {
            if (id == 1005 && size >= 16) {
                // Fixed 16.16 pixels per inch, whatever unit the document displays.
                const QByteArray info = readAt(file, at, 16);
                if (info.size() == 16) {
                    // Horizontal resolution is at offset 0 and vertical at offset 8, each in 16.16
                    // fixed point, so 300 dpi is stored as 300 × 65536.
                    header.densityX = be32(info, 0) / 65536.0;
                    header.densityY = be32(info, 8) / 65536.0;
                }
            } else if (id == 1039) {
                // Resource 1039 is kept as the ICC profile, and a later one replaces an earlier
                // one. Resource 1058 is kept as Exif, and for Exif, IPTC and XMP only the first is
                // kept.
                header.iccProfile = readAt(file, at, size);
            } else if (id == 1058 && header.exifBlock.isEmpty()) {
                header.exifBlock = readAt(file, at, size);
            } else if (id == PhotoshopResources::kIptc && header.iptcBlock.isEmpty()) {
                header.iptcBlock = readAt(file, at, size);
            } else if (id == PhotoshopResources::kXmp && header.xmpPacket.isEmpty()) {
                header.xmpPacket = readAt(file, at, size);
            }
        }
        // Resource data is padded to an even length.
        position = at + ((size + 1) & ~1LL);
    }
}

void readPsd(QFile& file, ImageHeader& header)
{
    header.container = ImageHeader::Container::Psd;
    // The 26-byte file header holds the channel count at offset 12, then height before width, then
    // depth and colour mode.
    const QByteArray head = readAt(file, 0, 26);
    if (head.size() != 26) return;
    const int channels = be16(head, 12);
    header.height = static_cast<int>(qMin<quint32>(be32(head, 14), 0x7fffffff));
    header.width = static_cast<int>(qMin<quint32>(be32(head, 18), 0x7fffffff));
    header.depth = be16(head, 22);
    const int mode = be16(head, 24);
    // base is the number of colour channels the mode needs, and channels beyond it count as alpha.
    // Grey and indexed modes need 1. An unknown mode counts every channel as colour, so it reports
    // no alpha.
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
    // The colour mode data section comes after the header, with its own length, and the image
    // resources section follows it. A short read at either point stops with the size fields
    // already set.
    const qint64 resources = 26 + 4 + static_cast<qint64>(be32(modeLength, 0));
    const QByteArray resourcesLength = readAt(file, resources, 4);
    if (resourcesLength.size() != 4) return;
    readPsdResources(file, resources + 4, resources + 4 + be32(resourcesLength, 0), header);
}

// --- TIFF --------------------------------------------------------------------------------------

QString tiffText(TIFF* tif, ttag_t tag)
{
    // An absent or null tag gives a null QString, which the caller skips.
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
    // Sizes are capped to fit an int.
    page.width = static_cast<int>(qMin<uint32_t>(width, 0x7fffffff));
    page.height = static_cast<int>(qMin<uint32_t>(height, 0x7fffffff));
    // When a tag is missing, the defaulted reads give libtiff's defaults.
    uint16_t bits = 1;
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    page.depth = bits;
    uint16_t photometric = 0;
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Without PhotometricInterpretation, three or more samples are taken as RGB and fewer as grey.
    // The guessed value is not put into tiffTags.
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
    // Any other interpretation, YCbCr among them, counts as RGB.
    default: page.colorModel = QStringLiteral("RGB"); break;
    }
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    // Alpha counts as known before any check, so a page without ExtraSamples reports it as known
    // and leaves hasAlpha as it was.
    page.alphaKnown = true;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 && extraKinds) {
        // An unspecified extra sample counts as alpha beside three or more colour samples, as
        // libtiff's own RGBA reader takes it.
        page.hasAlpha = extraKinds[0] != EXTRASAMPLE_UNSPECIFIED || samples > 3;
    }

    uint16_t planes = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planes);
    // Separate planes only count when there is more than one sample.
    page.separatePlanes = planes == PLANARCONFIG_SEPARATE && samples > 1;

    uint16_t orientation = 0;
    // When the tag is absent, orientation stays 0 and is not put into tiffTags.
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
    // Resolution becomes dpi: per centimetre is multiplied by 2.54. A unit of none gives a factor
    // of 0, so the densities become 0. When the unit tag is absent, unit keeps its inch start
    // value.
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
    // Each ASCII tag present goes into tiffTags under its name, read as UTF-8.
    for (const auto& text : texts) {
        const QString value = tiffText(tif, text.tag);
        if (!value.isNull()) tags.insert(QString::fromLatin1(text.key), value);
    }
}

// The IPTC block, XMP packet and Photoshop resources of a classic TIFF's first directory, as
// stored: tags 33723, 700 and 34377 (the IPTC block in 33723, else in the resources).
void readTiffBlocks(QFile& file, ImageHeader& header)
{
    // The first directory is walked by hand: a two-byte entry count, then 12-byte entries each
    // holding a tag, a type, a count and a value or offset.
    const QByteArray head = readAt(file, 0, 8);
    if (head.size() != 8 || head[2] == '+' || head[3] == '+') return;  // BigTIFF keeps them to exiv2
    // The byte order comes from the first two bytes, and anything other than "II" is read as
    // big-endian.
    const bool little = head.startsWith("II");
    const auto u16 = [little](const QByteArray& d, int at) {
        return little ? le16(d, at) : be16(d, at);
    };
    const auto u32 = [little](const QByteArray& d, int at) {
        return little ? qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(d.constData() + at)) : be32(d, at);
    };
    // The header gives the first directory's offset.
    const qint64 directory = u32(head, 4);
    const QByteArray countBytes = readAt(file, directory, 2);
    if (countBytes.size() != 2) return;
    const int count = u16(countBytes, 0);
    const QByteArray entries = readAt(file, directory + 2, qint64(count) * 12);
    if (entries.size() != count * 12) return;
    QByteArray photoshop;
    for (int i = 0; i < count; ++i) {
        const int at = i * 12;
        const int tag = u16(entries, at);
        if (tag != 33723 && tag != 700 && tag != 34377) continue;
        const int type = u16(entries, at + 2);
        const qint64 values = u32(entries, at + 4);
        static const int kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
        if (type < 1 || type > 13) continue;
        // The byte count is the value count times the size of the field type. A zero count or a
        // count over the limit skips the entry.
        const qint64 bytes = values * kTypeSize[type];
        if (bytes <= 0 || bytes > kMaxMetadataBlock) continue;
        // Values of four bytes or fewer sit in the entry itself; larger ones are read from their
        // offset.
        const QByteArray value = bytes <= 4 ? entries.mid(at + 8, static_cast<int>(bytes)) : readAt(file, u32(entries, at + 8), bytes);
        // A repeated tag replaces the earlier value.
        if (tag == 33723) header.iptcBlock = value;
        else if (tag == 700) header.xmpPacket = value;
        else photoshop = value;
    }
    // The resource's block when the tag's is missing or damaged (ImageMagick has written a tag that
    // ends inside a dataset beside a whole block in the resources).
    QList<IimDatasets::Dataset> datasets;
    // An IPTC tag that is absent, or whose datasets do not parse, gives way to the IPTC resource
    // only when one is found; otherwise the tag's bytes stay.
    if (header.iptcBlock.isEmpty() || !IimDatasets::parse(header.iptcBlock, &datasets)) {
        const QByteArray resource = PhotoshopResources::find(photoshop, PhotoshopResources::kIptc);
        if (!resource.isEmpty()) header.iptcBlock = resource;
    }
}

void readTiff(const QString& path, ImageHeader& header)
{
    header.container = ImageHeader::Container::Tiff;
    // "m": no memory mapping; only the directories are read.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rm");
    if (!tif) return;
    // The first page's fields go into the header itself, and later pages go to laterPages.
    readTiffPage(tif, header);
    // The loop stops when libtiff finds no further directory or when the page cap is reached.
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
    // The first eight bytes choose the reader. An unknown signature, or a file that cannot be
    // opened, returns the header with its default values.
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
        // readTiffBlocks uses the open QFile, which is closed before libtiff opens the same path
        // on its own. For a BigTIFF, readTiffBlocks returns at once and only libtiff reads the
        // pages.
        readTiffBlocks(file, header);
        file.close();
        readTiff(path, header);
    }
    return header;
}

} // namespace platform
