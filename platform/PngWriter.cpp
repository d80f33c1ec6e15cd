/*
 * Encodes the picture into the temporary file of a SafeFileWriter and commits it to the path only
 * when the encoder, the writes and the close all report no error; each failure returns false
 * before commit is reached.
 */
#include "platform/PngWriter.h"

#include "platform/SafeFileWriter.h"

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
        writer.setQuality(100);
        if (!writer.write(picture)) return false;
        if (out.error() != QFileDevice::NoError) return false;
        // Closing can still report an error of its own, so it is checked apart from the writes
        // before the file is committed.
        out.close();
        if (out.error() != QFileDevice::NoError) return false;
    }
    // The inner block has already closed the file, so commit sees it complete.
    return target.commit();
}

} // namespace platform
