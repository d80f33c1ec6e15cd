#include "platform/imaging/PngWriter.h"

#include "platform/base/SafeFileWriter.h"

#include <QFile>
#include <QImageWriter>

namespace platform {

bool PngWriter::write(const QImage& picture, const QString& path, QString* error)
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
        QImageWriter writer(&out, QByteArrayLiteral("png"));
        // PNG is lossless at every setting; Qt's quality scale only trades zlib effort against size,
        // and its top (100) writes the data uncompressed. The default level keeps files small.
        if (!writer.write(picture)) return fail(writer.errorString());
        if (out.error() != QFileDevice::NoError) return fail(out.errorString());
        out.close();
        if (out.error() != QFileDevice::NoError) return fail(out.errorString());
    }
    if (!target.commit()) return fail(target.errorText());
    return true;
}

} // namespace platform
