#include "platform/imaging/PngWriter.h"

#include "platform/base/SafeFileDevice.h"
#include "platform/base/SafeFileWriter.h"
#include "platform/imaging/IccProfile.h"
#include "platform/imaging/PictureView.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/PngChunkFilter.h"
#include "platform/imaging/PngRowEncoder.h"

#include <QImageWriter>

namespace platform {

bool PngWriter::write(const QImage& picture, const QString& path, Resolution resolution, QString* error,
                      const QByteArray& iccProfile)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (picture.isNull()) return fail(QStringLiteral("No picture to write"));
    // Without its colour space and texts, which Qt's writer would put into the file as well; an
    // indexed picture keeps its colours.
    QImage bare = picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono
                          || picture.format() == QImage::Format_MonoLSB
                      ? picture
                      : PictureView::bare(picture);
    if (bare.isNull()) return fail(QStringLiteral("Not enough memory for the picture"));
    bare.setColorSpace(QColorSpace());

    SafeFileWriter target(path);
    if (!target.open()) return fail(target.errorText());
    const bool grey = bare.format() == QImage::Format_Grayscale8 || bare.format() == QImage::Format_Grayscale16;
    const QByteArray profileChunk = IccProfile::isProfileFor(iccProfile, grey ? IccProfile::Data::Grey : IccProfile::Data::Rgb)
                                        ? PngChunkFilter::iccpChunk(iccProfile)
                                        : QByteArray();
    // A 32-bit picture (every crop) is encoded on several cores, into the file Qt's writer makes.
    if (ImageTransforms::is32Bit(bare)) {
        QString encodeError;
        if (!PngRowEncoder::write(bare, target, resolution == Resolution::Picture, profileChunk, &encodeError))
            return fail(encodeError);
        if (!target.commit()) return fail(target.errorText());
        return true;
    }
    SafeFileDevice file(target);
    PngChunkFilter out(file);
    if (resolution == Resolution::None) out.dropChunks(QByteArrayLiteral("pHYs"));
    if (!profileChunk.isEmpty()) out.insertAfterHeader(profileChunk);

    // PNG is lossless at every setting; Qt's quality scale only trades zlib effort against size,
    // and its top (100) writes the data uncompressed. The default level keeps files small.
    QImageWriter writer(&out, QByteArrayLiteral("png"));
    const bool written = writer.write(bare);
    // A failed write of the file is the reason, whatever the encoder made of it.
    if (target.failed()) return fail(target.errorText());
    if (!written) return fail(writer.errorString());
    if (!out.complete()) return fail(QStringLiteral("The encoded PNG ends inside a chunk"));
    if (!target.commit()) return fail(target.errorText());
    return true;
}

} // namespace platform
