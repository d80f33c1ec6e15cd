#include "platform/imaging/PngWriter.h"

#include "platform/base/SafeFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

namespace platform {

namespace {

// The PNG without its pHYs chunk. Qt's writer always writes one for a picture with a resolution,
// and a picture always has one, so the chunk is taken out of the encoded stream. (Chunks are
// length, type, body and CRC; removing a whole chunk leaves the others valid.)
QByteArray withoutResolution(const QByteArray& png)
{
    QByteArray out = png.left(8);
    int at = 8;
    while (at + 12 <= png.size()) {
        const auto* b = reinterpret_cast<const uchar*>(png.constData() + at);
        const qint64 length = (qint64(b[0]) << 24) | (qint64(b[1]) << 16) | (qint64(b[2]) << 8) | qint64(b[3]);
        if (at + 12 + length > png.size()) return QByteArray();
        if (png.mid(at + 4, 4) != "pHYs") out += png.mid(at, static_cast<int>(12 + length));
        at += static_cast<int>(12 + length);
    }
    return at == png.size() ? out : QByteArray();
}

} // namespace

bool PngWriter::write(const QImage& picture, const QString& path, Resolution resolution, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (picture.isNull()) return fail(QStringLiteral("No picture to write"));
    SafeFileWriter target(path);
    if (!target.open()) return fail(target.errorText());
    {
        // Unbuffered, so that every failed write reaches the encoder at once.
        QFile out(target.temporaryPath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return fail(out.errorString());
        // PNG is lossless at every setting; Qt's quality scale only trades zlib effort against size,
        // and its top (100) writes the data uncompressed. The default level keeps files small.
        if (resolution == Resolution::Picture) {
            QImageWriter writer(&out, QByteArrayLiteral("png"));
            if (!writer.write(picture)) return fail(writer.errorString());
        } else {
            QBuffer encoded;
            encoded.open(QIODevice::WriteOnly);
            QImageWriter writer(&encoded, QByteArrayLiteral("png"));
            if (!writer.write(picture)) return fail(writer.errorString());
            const QByteArray bytes = withoutResolution(encoded.data());
            if (bytes.isEmpty()) return fail(QStringLiteral("The encoded PNG could not be read back"));
            if (out.write(bytes) != bytes.size()) return fail(out.errorString());
        }
        if (out.error() != QFileDevice::NoError) return fail(out.errorString());
        out.close();
        if (out.error() != QFileDevice::NoError) return fail(out.errorString());
    }
    if (!target.commit()) return fail(target.errorText());
    return true;
}

} // namespace platform
