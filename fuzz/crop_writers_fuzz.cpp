// The crop writers fed a decoded picture: any bytes are imported like a file the user opens, a crop
// is taken from the picture, and the crop is saved as TIFF (bilevel, grey or RGB(A)), JPEG, PNG and
// through the metadata-preserving writer with the source's dictionaries. The crop rectangle and
// the settings come from the input's last bytes. Every file written must read back at its size.
#include "support/FuzzScratch.h"

#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/ImageDestination.h"
#include "platform/imaging/JpegExporter.h"
#include "platform/imaging/PngWriter.h"
#include "platform/imaging/TiffPicture.h"

#include <QImageReader>

#include <cstdlib>

namespace {

// Settings from the tail of the input, so that the head stays a well-formed image file.
struct Settings {
    explicit Settings(const std::uint8_t* data, std::size_t size)
        : data_(data), left_(size)
    {
    }
    unsigned next()
    {
        if (left_ == 0) return 0;
        return data_[--left_];
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

void expectReadsBackAt(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    if (reader.size() != size) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzing::FuzzScratch::writeInput(data, size);
    const platform::DecodedImage decoded = platform::ImageDecoder::decode(path);
    const QImage& picture = decoded.picture;
    // Writing is what is tested here: pictures beyond a few megapixels only make the run slow.
    if (picture.isNull() || qint64(picture.width()) * picture.height() > 4 * 1024 * 1024) return 0;

    Settings settings(data, size);
    const int x = static_cast<int>(settings.next() % static_cast<unsigned>(picture.width()));
    const int y = static_cast<int>(settings.next() % static_cast<unsigned>(picture.height()));
    const int w = 1 + static_cast<int>(settings.next() % static_cast<unsigned>(picture.width() - x));
    const int h = 1 + static_cast<int>(settings.next() % static_cast<unsigned>(picture.height() - y));
    QImage crop = picture.copy(x, y, w, h);
    if (crop.isNull()) return 0;
    crop.setDotsPerMeterX(picture.dotsPerMeterX());
    crop.setDotsPerMeterY(picture.dotsPerMeterY());
    const float ppi = static_cast<float>(settings.next() * 7 + settings.next());
    const QByteArray profile = decoded.imageProperties ? decoded.imageProperties->iccProfile : QByteArray();

    {
        platform::TiffPicture tiff;
        tiff.pict = crop;
        const QString path = fuzzing::FuzzScratch::outputPath(QStringLiteral("crop.tif"));
        if (!tiff.create(path)) std::abort();
        const unsigned kind = settings.next() % 4;
        tiff.setSamplesPerPixel(kind == 3 ? 4 : 3);
        tiff.setHorizontalResolution(ppi);
        tiff.setVerticalResolution(ppi);
        tiff.setColorProfile(profile);
        const bool written = kind == 0 ? tiff.writeBW() : kind == 1 ? tiff.writeGray() : tiff.writeRGB();
        if (!tiff.close() || !written) std::abort();
        expectReadsBackAt(path, crop.size());
    }
    {
        platform::JpegExporter exporter;
        exporter.file = fuzzing::FuzzScratch::outputPath(QStringLiteral("crop.jpg"));
        exporter.resolutionUnit = static_cast<int>(settings.next() % 3);
        exporter.horizontalResolution = static_cast<int>(ppi);
        exporter.verticalResolution = static_cast<int>(ppi);
        exporter.quality = 1 + static_cast<int>(settings.next() % 100);
        exporter.picture = crop;
        if (!exporter.exportFile()) std::abort();
        expectReadsBackAt(exporter.file, crop.size());
    }
    {
        const QString path = fuzzing::FuzzScratch::outputPath(QStringLiteral("crop.png"));
        if (!platform::PngWriter::write(crop, path)) std::abort();
        expectReadsBackAt(path, crop.size());
    }
    {
        // The source's metadata goes back into the crop; damaged metadata may be refused, never
        // anything worse.
        static const char* const types[] = {"public.jpeg", "public.png", "public.tiff"};
        static const char* const suffixes[] = {"jpg", "png", "tif"};
        const unsigned type = settings.next() % 3;
        const QString path = fuzzing::FuzzScratch::outputPath(QStringLiteral("meta.") + QLatin1String(suffixes[type]));
        platform::ImageDestination destination(path, QLatin1String(types[type]), 1);
        destination.setProperties(decoded.containerProperties);
        destination.addImage(crop, decoded.imageProperties);
        if (destination.finalize()) expectReadsBackAt(path, crop.size());
    }
    return 0;
}
