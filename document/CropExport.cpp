#include "document/CropExport.h"

#include "document/ImageDocument.h"
#include "platform/base/Numbers.h"
#include "platform/imaging/ContentType.h"
#include "platform/imaging/IccProfile.h"
#include "platform/imaging/ImageDestination.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/JpegExporter.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "platform/imaging/PictureView.h"
#include "platform/imaging/PngWriter.h"
#include "platform/imaging/TiffPicture.h"
#include "services/Kielimoduli.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

CropExport::Result failed(const QString& error)
{
    CropExport::Result r;
    r.error = error;
    return r;
}

// The source's colour profile, which describes the crop's pixels as well (they are the source's
// own values): the image's profile as the metadata reader found it, else a TIFF source's. The
// writers embed it only where it fits the data they write.
QByteArray sourceProfile(const SourceFacts& facts)
{
    if (facts.imageProperties && !facts.imageProperties->iccProfile.isEmpty()) return facts.imageProperties->iccProfile;
    return facts.colorProfile;
}

CropExport::Result writePng(const QImage& crop, const SourceFacts& facts, const QString& target)
{
    QString error;
    if (!platform::PngWriter::write(crop, target, platform::PngWriter::Resolution::None, &error, sourceProfile(facts)))
        return failed(error);
    return {true, target, QString()};
}

CropExport::Result writeJpeg(const QImage& crop, const SourceFacts& facts, double ppi, const QString& target)
{
    // JFIF density in dots per inch: the ppi truncated, within the field's 1..65535.
    const int density = static_cast<int>(std::clamp<std::int64_t>(platform::Numbers::truncate(ppi), 1, 65535));
    platform::JpegExporter exporter;
    exporter.file = target;
    exporter.resolutionUnit = 1;
    exporter.verticalResolution = density;
    exporter.horizontalResolution = density;
    exporter.quality = 100;
    exporter.picture = crop;
    exporter.iccProfile = sourceProfile(facts);
    if (!exporter.exportFile()) return failed(exporter.errorText());
    return {true, target, QString()};
}

// Writes one picture through libtiff: create, layout and resolution, profile, one write, close.
// The file is put in place only when every step succeeded.
CropExport::Result writeTiff(const QImage& picture, const SourceFacts& facts, double ppi, const QString& target,
                             bool grey)
{
    platform::TiffPicture tiff;
    if (!tiff.create(target, 0)) return failed(tiff.errorText());
    tiff.pict = picture;
    if (!grey) tiff.setSamplesPerPixel(static_cast<int>(facts.samplesPerPixel));
    // The writer takes the resolution in single precision.
    const float resolution = static_cast<float>(ppi);
    tiff.setVerticalResolution(resolution);
    tiff.setHorizontalResolution(resolution);
    // The picture's profile whatever the source's type (a JPEG's or Photoshop file's as well as a
    // TIFF's); the writer embeds it when it describes the data written (RGB or grey). A TIFF
    // source's own profile that cannot be embedded fails the save rather than silently dropping
    // it; a profile the metadata reader found elsewhere is taken only when it is a whole profile.
    QByteArray profile = facts.colorProfile;
    if (profile.isEmpty()) {
        const QByteArray found = sourceProfile(facts);
        if (platform::IccProfile::isProfileFor(found, platform::IccProfile::Data::Rgb)
            || platform::IccProfile::isProfileFor(found, platform::IccProfile::Data::Grey))
            profile = found;
    }
    bool ok = true;
    QString error;
    if (!profile.isEmpty() && !tiff.setColorProfile(profile)) {
        ok = false;
        error = Kielimoduli::kVirheVariprofiili();
    }
    if (ok) {
        if (grey) ok = facts.bitsPerSample == 1 ? tiff.writeBW() : tiff.writeGray();
        // A palette source's one sample per pixel is an index into its colours, not a grey level:
        // its crop keeps the colours (in a palette of its own, or as RGB beyond 256 colours).
        else if (facts.hasColorMap) ok = tiff.writePalette();
        else if (facts.samplesPerPixel == 1 && facts.bitsPerSample == 1) ok = tiff.writeBW();
        else if (facts.samplesPerPixel == 1) ok = tiff.writeGray();
        else ok = tiff.writeRGB();
        if (!ok) error = tiff.errorText();
    }
    // Without a successful write close() leaves any existing file as it was.
    const bool closed = tiff.close();
    if (ok && !closed) error = tiff.errorText();
    if (!ok || !closed) return failed(error);
    return {true, target, QString()};
}

// The menu command's name as the user reads it in the menu: without its ellipsis and mnemonic.
QString commandName(QString text)
{
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    else if (text.endsWith(QChar(0x2026))) text.chop(1);
    return text.trimmed();
}

QString formatName(CropExport::Format format)
{
    switch (format) {
    case CropExport::Format::Png: return QStringLiteral("PNG");
    case CropExport::Format::Jpeg: return QStringLiteral("JPEG");
    case CropExport::Format::Tiff:
    case CropExport::Format::GreyTiff: return QStringLiteral("TIFF");
    case CropExport::Format::SourceType: break;
    }
    return QString();
}

CropExport::Result writeSourceType(const QImage& crop, const SourceFacts& facts, const QString& target)
{
    // A type the image writer has no encoder for: the user learns which format it is and which
    // command saves the crop after all.
    if (!platform::ImageDestination::supportsType(facts.typeIdentifier)) {
        QString name = platform::ContentType::formatNameOf(facts.sourcePath);
        if (name.isEmpty()) name = QStringLiteral("?");
        return failed(Kielimoduli::kVirheMuotoEiKirjoitettavissa().arg(
            name, commandName(Kielimoduli::kMenuTallennaNimella()), formatName(CropExport::selectionFormat(facts))));
    }

    QImage image = crop;
    // Tagged with the source's colour space; the pixels stay as they are, shared with the crop.
    if (facts.colorModel == QLatin1String("RGB") && facts.colorSpace.isValid() && image.colorSpace() != facts.colorSpace) {
        image = platform::PictureView::withColorSpace(crop, facts.colorSpace);
        if (image.isNull()) {
            image = crop;
            image.setColorSpace(facts.colorSpace);
        }
    }
    platform::ImageDestination destination(target, facts.typeIdentifier, 1);
    destination.setProperties(facts.containerProperties);
    destination.addImage(image, facts.imageProperties);
    if (!destination.finalize()) return failed(destination.errorText());
    return {true, target, QString()};
}

} // namespace

QImage CropExport::cropPicture(const QImage& picture, const QRectF& area)
{
    if (picture.isNull()) return QImage();
    if (!std::isfinite(area.x()) || !std::isfinite(area.y()) || !std::isfinite(area.width())
        || !std::isfinite(area.height()))
        return QImage();
    const double pixelWidth = std::trunc(area.width());
    const double pixelHeight = std::trunc(area.height());
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > std::numeric_limits<int>::max()
        || pixelHeight > std::numeric_limits<int>::max())
        return QImage();
    const int cropW = static_cast<int>(pixelWidth);
    const int cropH = static_cast<int>(pixelHeight);

    // The crop is taken at scale 1; a fractional origin is taken to the nearest picture pixel.
    const double ox = std::floor(area.x() + 0.5);
    const double oy = std::floor(area.y() + 0.5);
    const QRectF wanted(ox, oy, cropW, cropH);
    const QRectF whole(0.0, 0.0, picture.width(), picture.height());

    // A crop inside a picture of 32-bit pixels (every imported picture) shares the picture's
    // pixels: nothing is copied, and the writers read the picture's own rows.
    const bool inside = whole.contains(wanted);
    if (inside && platform::ImageTransforms::is32Bit(picture)) {
        const QRect rect(static_cast<int>(ox), static_cast<int>(oy), cropW, cropH);
        return platform::PictureView::of(picture, rect);
    }

    // Any other crop picture is made whole, margin included, so it must fit where a decoded
    // picture would.
    if (!platform::PictureSizeLimit::allows(cropW, cropH)) return QImage();

    QImage crop;
    if (inside) {
        crop = platform::ImageTransforms::as32Bit(picture.copy(static_cast<int>(ox), static_cast<int>(oy), cropW, cropH));
    } else {
        // The part beyond the picture stays transparent (white in a JPEG). Only the part inside
        // is copied out of the picture, so that drawing never converts more of it than that.
        const QRect insidePart = wanted.intersected(whole).toAlignedRect();
        crop = QImage(cropW, cropH, QImage::Format_ARGB32);
        if (crop.isNull()) return QImage();
        crop.fill(0);
        if (!insidePart.isEmpty()) {
            const QImage part = platform::ImageTransforms::as32Bit(picture.copy(insidePart));
            if (part.isNull()) return QImage();
            QPainter p(&crop);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(insidePart.x() - ox, insidePart.y() - oy), part);
        }
    }
    if (crop.isNull()) return QImage();
    crop.setDotsPerMeterX(picture.dotsPerMeterX());
    crop.setDotsPerMeterY(picture.dotsPerMeterY());
    return crop;
}

CropExport::Result CropExport::write(const ImageDocument& document, const QImage& crop, Format format, double ppi,
                                     const QString& target)
{
    if (crop.isNull()) return failed(Kielimoduli::kVirheEiRajausta());
    const SourceFacts& facts = document.facts();
    switch (format) {
    case Format::Png: return writePng(crop, facts, target);
    case Format::Jpeg: return writeJpeg(crop, facts, ppi, target);
    case Format::Tiff: return writeTiff(crop, facts, ppi, target, false);
    // (The TIFF writer makes the crop grey a few rows at a time.)
    case Format::GreyTiff: return writeTiff(crop, facts, ppi, target, true);
    case Format::SourceType: return writeSourceType(crop, facts, target);
    }
    return failed(Kielimoduli::kVirheTuntematonMuoto());
}

CropExport::Result CropExport::exportCrop(const ImageDocument& document, const QRectF& area, Format format, double ppi,
                                          const QString& target)
{
    const QImage crop = cropPicture(document.wholePicture(), area);
    if (crop.isNull()) {
        const bool wholePixel = std::trunc(area.width()) >= 1 && std::trunc(area.height()) >= 1;
        return failed(wholePixel && !document.wholePicture().isNull() ? Kielimoduli::kVirheLiianSuuri()
                                                                 : Kielimoduli::kVirheEiPikselia());
    }
    return write(document, crop, format, ppi, target);
}

CropExport::Format CropExport::pictureFormat(const SourceFacts& facts)
{
    return facts.png ? Format::Png : Format::Jpeg;
}

CropExport::Format CropExport::selectionFormat(const SourceFacts& facts)
{
    return facts.tiff ? Format::Tiff : pictureFormat(facts);
}

CropExport::Format CropExport::sourceTypeFormat(const SourceFacts& facts)
{
    // A palette source may be reported as one-channel, but its colours are no grey levels.
    if (facts.hasColorMap) return Format::SourceType;
    return facts.colorModel == QLatin1String("Monochrome") ? Format::GreyTiff : Format::SourceType;
}

QStringList CropExport::fileSuffixes(Format format, const SourceFacts& facts)
{
    switch (format) {
    case Format::Png: return {QStringLiteral("png")};
    case Format::Jpeg: return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    case Format::Tiff:
    case Format::GreyTiff: return {QStringLiteral("tif"), QStringLiteral("tiff")};
    case Format::SourceType: {
        const QString& type = facts.typeIdentifier;
        if (type == QLatin1String("public.jpeg")) return fileSuffixes(Format::Jpeg, facts);
        if (type == QLatin1String("public.png")) return fileSuffixes(Format::Png, facts);
        if (type == QLatin1String("public.tiff")) return fileSuffixes(Format::Tiff, facts);
        if (type == QLatin1String("com.compuserve.gif")) return {QStringLiteral("gif")};
        return {};
    }
    }
    return {};
}
