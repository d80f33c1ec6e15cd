#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

namespace platform {

// A write-only device between a PNG encoder and its file that edits the chunk stream as it passes:
// chunks of the types asked for are left out, and whole chunks of the caller's are put in right
// after the IHDR chunk. Nothing else is held back: every byte the encoder writes goes on to the
// file in the same write, so a failed write reaches the encoder at once.
class PngChunkFilter : public QIODevice {
public:
    // out must be open for writing and outlive the filter. The filter opens itself for writing.
    explicit PngChunkFilter(QIODevice& out);

    // Chunks of this type ("pHYs") are not written.
    void dropChunks(const QByteArray& type);
    // chunk (length, type, data and CRC, as chunk() makes it) is written after the IHDR chunk.
    void insertAfterHeader(const QByteArray& chunk);

    // Whether the bytes written so far were a PNG signature and whole chunks.
    bool complete() const;

    // A whole chunk: length, type, data and CRC.
    static QByteArray chunk(const char* type, const QByteArray& data);
    // An iCCP chunk that holds profile (zlib-compressed) under name (1 to 79 Latin-1 characters).
    static QByteArray iccpChunk(const QByteArray& profile, const QByteArray& name = QByteArray("ICC profile"));

    bool isSequential() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool pass(const char* data, qint64 size);

    QIODevice& out_;
    QList<QByteArray> dropped_;
    QByteArray inserted_;
    qint64 signatureLeft_ = 8;  // bytes of the signature still to come
    QByteArray header_;         // the length and type of the chunk being read, while incomplete
    qint64 chunkLeft_ = 0;      // data and CRC bytes of the current chunk still to come
    bool dropping_ = false;     // the current chunk is left out
    bool afterHeader_ = false;  // the current chunk is IHDR: the inserted chunks follow it
};

} // namespace platform
