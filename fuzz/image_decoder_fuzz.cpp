// The import's decoder on any bytes: Qt's image plug-ins, the JPEG decoder, GraphicsMagick for
// TIFF layouts, the reduced TIFF reader, and the metadata read that follows a successful decode.
#include "support/FuzzScratch.h"

#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/PictureSizeLimit.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

namespace {

// The formats a decoded picture comes in: the three 32-bit formats the views draw fastest, and for
// a PNG also the compact grey, 16-bit grey and indexed formats Qt's reader gives its grey and
// palette files.
bool heldFormat(QImage::Format format, bool png)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return true;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Indexed8: return png;
    default: return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png = size >= 8 && std::memcmp(data, signature, 8) == 0;
    const QString path = fuzzing::FuzzScratch::writeInput(data, size);
    const platform::DecodedImage decoded = platform::ImageDecoder::decode(path);
    // The first look for a small display area (a reduced TIFF or JPEG decode where the file allows
    // one): a picture of the whole picture's size, in a format the program holds.
    const platform::DecodedImage first = platform::ImageDecoder::decode(path, QSize(7, 5));
    if (!first.picture.isNull()) {
        if (!heldFormat(first.picture.format(), png)) std::abort();
        if (!decoded.picture.isNull() && first.fullSize != decoded.picture.size()) std::abort();
    }
    if (decoded.picture.isNull()) return 0;
    // A picture beyond what the decoder allows must have been refused before it was decoded.
    if (qint64(decoded.picture.width()) * decoded.picture.height() > platform::PictureSizeLimit::maxPixels()) std::abort();
    if (!heldFormat(decoded.picture.format(), png)) std::abort();
    if (decoded.colorModel.isEmpty()) std::abort();
    return 0;
}
