/*
 * A write-only QIODevice that sits in front of out and edits a PNG byte stream as it passes
 * through. It lets the 8-byte signature through, then reads each chunk's length and type to drop
 * the chunks named in dropChunks or pass them on. Right after IHDR's last byte it writes the
 * inserted chunks. The position in the stream lives in signatureLeft_, header_ and chunkLeft_, so
 * writes may be split at any byte. dropChunks and insertAfterHeader must be called before IHDR has
 * passed through.
 */
#include "platform/imaging/PngChunkFilter.h"

#include <zlib.h>

#include <algorithm>

namespace platform {

namespace {

QByteArray bigEndian32(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return out;
}

} // namespace

PngChunkFilter::PngChunkFilter(QIODevice& out) : out_(out)
{
    // Unbuffered, so every write reaches writeData at once.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void PngChunkFilter::dropChunks(const QByteArray& type)
{
    dropped_.append(type);
}

void PngChunkFilter::insertAfterHeader(const QByteArray& chunk)
{
    inserted_ += chunk;
}

bool PngChunkFilter::complete() const
{
    // True only between chunks, with no partial chunk header pending.
    return signatureLeft_ == 0 && header_.isEmpty() && chunkLeft_ == 0;
}

QByteArray PngChunkFilter::chunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    // The chunk's CRC covers its type and data; it is zlib's CRC-32.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()));
    return bigEndian32(static_cast<quint32>(data.size())) + typed + bigEndian32(static_cast<quint32>(crc));
}

QByteArray PngChunkFilter::iccpChunk(const QByteArray& profile, const QByteArray& name)
{
    // Name, a zero byte, compression method 0 (zlib), then the zlib stream; qCompress puts the
    // uncompressed length in front of that stream.
    return chunk("iCCP", name + QByteArray(2, '\0') + qCompress(profile, 9).mid(4));
}

bool PngChunkFilter::isSequential() const
{
    return true;
}

qint64 PngChunkFilter::readData(char*, qint64)
{
    return -1;
}

bool PngChunkFilter::pass(const char* data, qint64 size)
{
    if (size <= 0) return true;
    if (out_.write(data, size) == size) return true;
    // The error text is the output device's own.
    setErrorString(out_.errorString());
    return false;
}

qint64 PngChunkFilter::writeData(const char* data, qint64 size)
{
    const char* at = data;
    const char* const end = data + size;
    while (at < end) {
        if (signatureLeft_ > 0) {
            const qint64 n = std::min<qint64>(signatureLeft_, end - at);
            if (!pass(at, n)) return -1;
            signatureLeft_ -= n;
            at += n;
            continue;
        }
        if (chunkLeft_ == 0) {
            // The length and type of the next chunk, which decide what becomes of it.
            const qint64 n = std::min<qint64>(8 - header_.size(), end - at);
            header_.append(at, static_cast<int>(n));
            at += n;
            // Wait for the rest. The bytes are already kept, so the whole size is still reported.
            if (header_.size() < 8) break;
            const auto* b = reinterpret_cast<const uchar*>(header_.constData());
            const quint32 length = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
            const QByteArray type = header_.mid(4, 4);
            // The data plus the 4-byte CRC: IHDR's length of 13 gives 17.
            chunkLeft_ = qint64(length) + 4;
            dropping_ = dropped_.contains(type);
            afterHeader_ = type == "IHDR";
            // A dropped chunk loses its header too.
            if (!dropping_ && !pass(header_.constData(), 8)) return -1;
            header_.clear();
            continue;
        }
        const qint64 n = std::min<qint64>(chunkLeft_, end - at);
        if (!dropping_ && !pass(at, n)) return -1;
        chunkLeft_ -= n;
        at += n;
        if (chunkLeft_ == 0 && afterHeader_) {
            afterHeader_ = false;
            // Runs once, after IHDR's CRC. The inserted bytes are whole chunks made by chunk().
            if (!pass(inserted_.constData(), inserted_.size())) return -1;
        }
    }
    return size;
}

} // namespace platform
