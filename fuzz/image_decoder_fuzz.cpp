// The import's decoder on any bytes: Qt's image plug-ins, the JPEG decoder, GraphicsMagick for
// TIFF layouts, the reduced TIFF reader, and the metadata read that follows a successful decode.
#include "support/FuzzScratch.h"

#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/PictureSizeLimit.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzing::FuzzScratch::writeInput(data, size);
    const platform::DecodedImage decoded = platform::ImageDecoder::decode(path);
    // The first look for a small display area (a reduced TIFF or JPEG decode where the file allows
    // one): a 32-bit picture of the whole picture's size.
    const platform::DecodedImage first = platform::ImageDecoder::decode(path, QSize(7, 5));
    if (!first.picture.isNull()) {
        const QImage::Format format = first.picture.format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
            std::abort();
        if (!decoded.picture.isNull() && first.fullSize != decoded.picture.size()) std::abort();
    }
    if (decoded.picture.isNull()) return 0;
    // A picture beyond what the decoder allows must have been refused before it was decoded.
    if (qint64(decoded.picture.width()) * decoded.picture.height() > platform::PictureSizeLimit::maxPixels()) std::abort();
    // A decoded picture is always in one of the three 32-bit formats the views draw.
    const QImage::Format format = decoded.picture.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        std::abort();
    if (decoded.colorModel.isEmpty()) std::abort();
    return 0;
}
