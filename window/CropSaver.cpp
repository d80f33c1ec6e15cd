/*
 * Saves the document's crop selection, or the whole picture, through a save dialog and
 * CropExport::write. The crop is cut from the whole picture into crop_ and into the shared
 * TiffPicture tiffCrop_. The writers read those members, so a build must come before any write,
 * and each build clears both first. saveSelectionAs and saveInSourceType build, ask for the file,
 * then write. saveSelectionAsBeforeWholePicture asks for the file first and builds and writes
 * inside the callback it passes to whenWhole. ExportKuva writes the whole picture in the format
 * the chosen file's suffix names. chooseFile remembers the chosen file's folder in SharedState,
 * and failed writes are reported in a message box that carries result.error.
 */
#include "window/CropSaver.h"

#include "document/ImageDocument.h"
#include "platform/base/Exceptions.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/TiffPicture.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/MessageBox.h"
#include "services/FileTypes1.h"
#include "services/Kielimoduli.h"
#include "services/SharedState.h"
#include "window/WholePictureCheck.h"

#include <QFileInfo>

CropSaver::CropSaver(ImageDocument* document) : document_(document) {}

CropSaver::~CropSaver() = default;

QString CropSaver::chooseFile(const QString& suggestedName, bool tiffFilter, const QStringList& suffixes)
{
    SharedState* app = SharedState::current();
    // Without a SharedState, the folder is neither read nor stored, and the dialog starts in the
    // pictures folder.
    QString startFolder = app ? app->ViimeksiAvattuKuvaKansio : QString();
    if (startFolder.isEmpty()) startFolder = platform::FileDialogs::picturesFolder();
    const QString title = Kielimoduli::kMenuTallenna();
    const platform::FileType& filter = tiffFilter ? FileTypes1::ImageXTiff() : FileTypes1::Kuvatiedosto();
    const QString chosen = platform::FileDialogs::chooseFileToSave(title, title, startFolder, suggestedName, filter, suffixes);
    // An empty result means the dialog was cancelled, and the remembered folder stays unchanged.
    if (chosen.isEmpty()) return QString();
    if (app) app->ViimeksiAvattuKuvaKansio = QFileInfo(chosen).absolutePath();
    return chosen;
}

void CropSaver::reportFailedWrite(const QString& text, const CropExport::Result& result)
{
    platform::MessageBox::show(text, result.error);
}

QString CropSaver::failedTiffText(const QString& file)
{
    return Kielimoduli::kVirheTiffinKirjoitus().arg(QFileInfo(file).fileName());
}

void CropSaver::saveSelectionAs()
{
    if (!document_ || !document_->hasSavableCrop()) return;
    if (!WholePictureCheck::available(*document_, QStringLiteral("Save Selection As"))) return;
    TeeRajattuKuva();
    // The selection format decides which member is written: tiffCrop_ for Tiff, crop_ otherwise.
    // Either one may be missing or empty after a failed build, and then nothing is written.
    if (CropExport::selectionFormat(document_->facts()) == CropExport::Format::Tiff) {
        if (tiffCrop_) TallennaTiffKuva();
    } else if (!crop_.isNull()) {
        ExportRajattuKuva();
    }
}

void CropSaver::saveSelectionAsBeforeWholePicture(const std::function<void(std::function<void()>)>& whenWhole)
{
    if (!document_ || !document_->hasSavableCrop()) return;
    // The crop of this moment is the one saved, whatever the user does while the picture comes.
    const QRectF area = document_->cropArea();
    const bool tiff = CropExport::selectionFormat(document_->facts()) == CropExport::Format::Tiff;
    // The file is chosen now, before the whole picture arrives; a cancelled dialog means whenWhole
    // is never called.
    const QString file = tiff ? chooseTiffFile() : choosePictureFile();
    if (file.isEmpty()) return;
    whenWhole([this, area, tiff, file] {
        // The callback may run later, so the document and the whole picture are checked again at
        // that time.
        if (!document_ || !WholePictureCheck::available(*document_, QStringLiteral("Save Selection As"))) return;
        buildCrop(area);
        if (tiff) {
            // The pict is checked as well, because a failed build keeps the tiffCrop_ object but
            // leaves its picture empty.
            if (tiffCrop_ && !tiffCrop_->pict.isNull()) writeTiffCrop(file);
        } else if (!crop_.isNull()) {
            writePictureCrop(file);
        }
    });
}

void CropSaver::saveInSourceType()
{
    if (!document_ || !document_->hasPicture() || !document_->hasSavableCrop()) return;
    if (!WholePictureCheck::available(*document_, QStringLiteral("Save"))) return;
    TeeRajattuKuva();
    ExportRajattuCGImageKuva();
}

void CropSaver::TeeRajattuKuva()
{
    if (!document_ || !document_->hasPicture()) return;
    buildCrop(document_->cropArea());
}

void CropSaver::buildCrop(const QRectF& area)
{
    if (!document_ || !document_->hasPicture()) return;
    // A build that fails leaves no crop behind, so no writer can save an earlier one instead.
    crop_ = QImage();
    if (tiffCrop_) tiffCrop_->pict = QImage();

    try {
        // Every pixel of the crop is needed: the whole picture (which the command has waited for).
        const QImage crop = CropExport::cropPicture(document_->wholePicture(), area);
        if (crop.isNull()) return;
        crop_ = crop;
        // The TiffPicture is made only once and reused, so later builds replace its picture in
        // place.
        if (!tiffCrop_) tiffCrop_ = std::make_shared<platform::TiffPicture>();
        tiffCrop_->pict = crop_;
    } catch (const platform::NilObjectException&) {
        // Only this exception type shows a message, with the fixed text as written.
        platform::MessageBox::show(QStringLiteral("Error NoE TeRaKu"));
    } catch (...) {
        // Every other failure leaves no crop, without a word.
    }
}

QString CropSaver::PalautaKuvanExtensio() const
{
    // Without a document the extension is jpg. The order decides ties: a source flagged both tiff
    // and jpeg gives "tif", and one with no flag set gives "jpg".
    if (!document_) return QStringLiteral("jpg");
    const SourceFacts& facts = document_->facts();
    if (facts.tiff) return QStringLiteral("tif");
    if (facts.jpeg) return QStringLiteral("jpg");
    if (facts.png) return QStringLiteral("png");
    return QStringLiteral("jpg");
}

void CropSaver::ExportRajattuKuva()
{
    if (!document_ || crop_.isNull()) return;
    const QString file = choosePictureFile();
    if (file.isEmpty()) return;
    writePictureCrop(file);
}

QString CropSaver::choosePictureFile()
{
    const QStringList suffixes = CropExport::fileSuffixes(CropExport::pictureFormat(document_->facts()), document_->facts());
    // The suggested name is the untitled text, a dot and the format's first suffix. The full list
    // is passed so the dialog can accept each of its suffixes.
    return chooseFile(Kielimoduli::kTekstiNimeton() + QLatin1Char('.') + suffixes.first(), false, suffixes);
}

void CropSaver::writePictureCrop(const QString& file)
{
    const CropExport::Format format = CropExport::pictureFormat(document_->facts());
    // The format comes from the source facts again, not from the chosen file's suffix, and the
    // document's resolution is passed with the crop.
    const CropExport::Result result = CropExport::write(*document_, crop_, format, document_->resolution(), file);
    if (!result.written) reportFailedWrite(Kielimoduli::kVirheTiedostonKirjoitus(), result);
}

void CropSaver::TallennaTiffKuva()
{
    if (!document_ || !tiffCrop_ || tiffCrop_->pict.isNull()) return;
    const QString file = chooseTiffFile();
    if (file.isEmpty()) return;
    writeTiffCrop(file);
}

QString CropSaver::chooseTiffFile()
{
    // The suffixes are asked for the Tiff format explicitly, whatever the source's own type.
    const QStringList suffixes = CropExport::fileSuffixes(CropExport::Format::Tiff, document_->facts());
    return chooseFile(Kielimoduli::kTekstiNimeton() + QLatin1Char('.') + suffixes.first(), true, suffixes);
}

void CropSaver::writeTiffCrop(const QString& file)
{
    const CropExport::Result result =
        CropExport::write(*document_, tiffCrop_->pict, CropExport::Format::Tiff, document_->resolution(), file);
    // A failed TIFF write names the file, without its folder, in the message.
    if (!result.written) reportFailedWrite(failedTiffText(file), result);
}

void CropSaver::ExportRajattuCGImageKuva()
{
    if (!document_) return;
    try {
        // The crop is written as it is unless the source-type format is GreyTiff; only then is it
        // replaced by a grey copy.
        QImage image = crop_;
        const CropExport::Format format = CropExport::sourceTypeFormat(document_->facts());
        const bool greyscale = format == CropExport::Format::GreyTiff;
        if (greyscale) {
            // Made grey before the dialog, so that a crop that cannot be made grey ends the save
            // before anything is asked.
            if (crop_.isNull()) throw platform::NilObjectException(QStringLiteral("There is no crop picture."));
            image = platform::ImageTransforms::grayscale(crop_);
            if (image.isNull()) throw platform::NilObjectException(QStringLiteral("The crop could not be made grey."));
        }
        // A non-grey save with no crop ends here without a message; the grey path has already
        // thrown for the same case.
        if (image.isNull()) return;

        // The name says what is written: ".tif" for a grey source, else the extension of the
        // source's type (an unknown type keeps the source's own extension, and its write fails).
        const QStringList suffixes = CropExport::fileSuffixes(format, document_->facts());
        // When the format has no suffixes, the name takes the source's own extension from
        // PalautaKuvanExtensio, so a source flagged png would be suggested as ".png".
        const QString extension = suffixes.isEmpty() ? PalautaKuvanExtensio() : suffixes.first();
        const QString file = chooseFile(Kielimoduli::kTekstiNimeton() + QLatin1Char('.') + extension, false, suffixes);
        if (file.isEmpty()) return;

        const CropExport::Result result = CropExport::write(*document_, image, format, document_->resolution(), file);
        if (!result.written) {
            reportFailedWrite(greyscale ? failedTiffText(file) : Kielimoduli::kVirheTiedostonKirjoitus(), result);
        }
    } catch (const platform::NilObjectException&) {
        platform::MessageBox::show(QStringLiteral("Error NoE ExRaCGImKu"));
    } catch (...) {
        // Every other failure ends the save without a word.
    }
}

CropExport::Format CropSaver::exportFormatFor(const QString& file)
{
    // Suffixes are compared in lower case, so "A.PNG" gives Png and "a.TIFF" gives Tiff. Every
    // other suffix, "jpeg" included, and a name with no suffix at all, give Jpeg.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("png")) return CropExport::Format::Png;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) return CropExport::Format::Tiff;
    return CropExport::Format::Jpeg;
}

void CropSaver::ExportKuva()
{
    if (!document_ || !document_->hasPicture()) return;
    if (!WholePictureCheck::available(*document_, QStringLiteral("Save"))) return;
    // The formats the export writes, the source's own first: the name the user types chooses one,
    // and a name in another picture format becomes the first.
    const QString own = PalautaKuvanExtensio();
    // The source's own extension comes first, and the others follow without duplicates: own "tif"
    // gives tif, png, jpg, jpeg, tiff.
    QStringList suffixes{own};
    for (const char* other : {"png", "jpg", "jpeg", "tif", "tiff"}) {
        if (!suffixes.contains(QLatin1String(other))) suffixes << QLatin1String(other);
    }
    const QString file = chooseFile(Kielimoduli::kTekstiNimeton() + QLatin1Char('.') + own, false, suffixes);
    if (file.isEmpty()) return;

    // Every pixel is written: the whole picture is asked for (and waited for).
    const CropExport::Result result =
        CropExport::write(*document_, document_->wholePicture(), exportFormatFor(file), document_->resolution(), file);
    if (!result.written) {
        // A name ending in tif or tiff gets the TIFF message with the file name; every other name
        // gets the general write error.
        reportFailedWrite(exportFormatFor(file) == CropExport::Format::Tiff ? failedTiffText(file)
                                                                           : Kielimoduli::kVirheTiedostonKirjoitus(),
                          result);
    }
}
