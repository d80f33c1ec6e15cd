#include "platform/imaging/PngWriter.h"

#include "platform/base/SafeFileWriter.h"

#include <QFile>
#include <QImageWriter>

namespace platform {

bool PngWriter::write(const QImage& picture, const QString& path)
{
    if (picture.isNull()) return false;
    SafeFileWriter target(path);
    if (!target.open()) return false;
    {
        // Unbuffered, so that every failed write reaches the encoder at once.
        QFile out(target.temporaryPath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
        QImageWriter writer(&out, QByteArrayLiteral("png"));
        // PNG is lossless at every setting; Qt's quality scale only trades zlib effort against size,
        // and its top (100) writes the data uncompressed. The default level keeps files small.
        if (!writer.write(picture)) return false;
        if (out.error() != QFileDevice::NoError) return false;
        out.close();
        if (out.error() != QFileDevice::NoError) return false;
    }
    return target.commit();
}

} // namespace platform
