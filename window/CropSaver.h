#pragma once

#include "document/CropExport.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class ImageDocument;

namespace platform {
class TiffPicture;
}

// The saves of an image window's crop: builds the crop picture from the document's crop, asks for
// the file with the save dialog, writes it through CropExport and reports a failure in a message
// box; also the export of the whole picture (File > Save). Save Selection As writes TIFF sources as TIFF with their resolution and profile, PNG sources
// as PNG and every other source as JPEG; the toolbar's save writes the source's own type with its
// metadata, grey sources as grey TIFF.
class CropSaver {
public:
    explicit CropSaver(ImageDocument* document);
    ~CropSaver();

    // The crop as built for saving. A crop inside the picture shares the picture's pixels (see
    // CropExport::cropPicture): it is read, never written, and keeps those pixels alive until the
    // next crop is built.
    const QImage& RajattuKuva() const { return crop_; }
    // The TIFF writer's hold of the crop (its picture is RajattuKuva); null before the first build.
    const std::shared_ptr<platform::TiffPicture>& TiffKuvaRajattu() const { return tiffCrop_; }

    // Save Selection As: builds the crop, then writes it by CropExport::selectionFormat.
    void saveSelectionAs();
    // Save Selection As while the whole picture is still on its way: the save dialog needs no
    // pixel and comes first; the crop of this moment is built and written once the whole picture
    // is there, which whenWhole(rest) runs rest at (nothing when the dialog is cancelled).
    void saveSelectionAsBeforeWholePicture(const std::function<void(std::function<void()>)>& whenWhole);
    // The toolbar's save: builds the crop, then writes it in the source's own type.
    void saveInSourceType();

    // Builds RajattuKuva from the document's whole picture and crop area (picture pixels). A build
    // that fails leaves no crop behind, so that no writer saves an earlier one instead.
    void TeeRajattuKuva();
    // Writes RajattuKuva as PNG (PNG sources) or JPEG (every other source) at the document's ppi.
    void ExportRajattuKuva();
    // Writes RajattuKuva as TIFF with the source's sample layout and profile at the document's ppi.
    void TallennaTiffKuva();
    // Writes RajattuKuva through the image writer in the source's type with its metadata; a grey
    // source as grey TIFF.
    void ExportRajattuCGImageKuva();
    // The file-name extension of the source's format: "tif", "jpg", "png"; "jpg" for any other.
    QString PalautaKuvanExtensio() const;

    // File > Save: the whole picture through the picture-export dialog, a save dialog whose file
    // name chooses the format: PNG (no resolution), JPEG or TIFF (at the document's ppi), the
    // source's own of them by default (JPEG for any other source). Nothing without a picture; a
    // cancelled dialog writes nothing; a failed write is reported like a crop's.
    void ExportKuva();
    // The format that a picture-export file name asks for by its extension (letter case ignored):
    // "png" PNG, "jpg" and "jpeg" JPEG, "tif" and "tiff" TIFF; JPEG for any other.
    static CropExport::Format exportFormatFor(const QString& file);

private:
    // Builds RajattuKuva from the whole picture and area (picture pixels), as TeeRajattuKuva does.
    void buildCrop(const QRectF& area);
    // The save dialogs of ExportRajattuKuva and TallennaTiffKuva, and their writes of the crop to
    // the chosen file with their failure reports.
    QString choosePictureFile();
    void writePictureCrop(const QString& file);
    QString chooseTiffFile();
    void writeTiffCrop(const QString& file);
    // The save dialog of every crop writer: the chosen file, or "" when cancelled. A confirmed
    // choice becomes the application's last folder before anything is written.
    static QString chooseFile(const QString& suggestedName, bool tiffFilter, const QStringList& suffixes);
    // Shows a failed save: the fixed text, and the writer's own words under it.
    static void reportFailedWrite(const QString& text, const CropExport::Result& result);
    // "Failed to write tiff file " and the file's name, in the user's language.
    static QString failedTiffText(const QString& file);

    QPointer<ImageDocument> document_;
    QImage crop_;
    std::shared_ptr<platform::TiffPicture> tiffCrop_;
};
