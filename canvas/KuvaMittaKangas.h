#pragma once

#include "canvas/CropTool.h"
#include "document/ImageDocument.h"
#include "platform/imaging/PropertyDictionary.h"
#include "platform/imaging/TiffPicture.h"

#include <QColorSpace>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

// The image canvas: a view of an image document and the crop tool over it. It draws the document's
// picture fitted, with its print-size labels at the document's ppi, and runs the crop selection,
// whose result it writes into the document's crop.
// "Canvas points" are the widget's own coordinates (origin top-left); "picture pixels" are the pixel
// grid of the document's picture. The picture is always drawn from the canvas's top-left corner; the
// empty strips tyhjaLeveys (right) and tyhjaKorkeus (below) are what the fit leaves over.
//
// The document (the image window's) holds the picture, the source's facts, the ppi and the crop in
// picture pixels; the accessors below of the same names read them from it. The canvas keeps only
// what the view needs: its display settings, its fit, the hover point, its crop tool (CropTool: the
// corners in canvas points that the document's crop stands for, and the gesture in progress), and
// the scaled copies it draws. It redraws when the document's picture, crop or ppi changes.
class KuvaMittaKangas : public QWidget {
    Q_OBJECT
public:
    // A view of document (not owned; it must outlive the canvas).
    explicit KuvaMittaKangas(ImageDocument* document, QWidget* parent = nullptr);
    ~KuvaMittaKangas() override;

    ImageDocument* document() const { return document_; }

    // The whole picture shown: waits for it when an import's whole picture is still decoding (the
    // document's wholePicture). Null when the canvas is empty.
    const QImage& Kuva() const { return document_->wholePicture(); }
    // Never wait: whether the canvas holds a picture, and its whole size in picture pixels.
    bool hasPicture() const { return document_->hasPicture(); }
    QSize pictureSize() const { return document_->pictureSize(); }

    // Facts of the source file, kept by the document for saving.
    bool OnTIFFkuva() const { return document_->facts().tiff; }
    bool OnJPEGkuva() const { return document_->facts().jpeg; }
    bool OnPNGkuva() const { return document_->facts().png; }
    const QString& KuvanUTI() const { return document_->facts().typeIdentifier; }
    const QString& varitila() const { return document_->facts().colorModel; }
    const QColorSpace& KuvanColorSpace() const { return document_->facts().colorSpace; }
    const platform::PropertyDictionaryPtr& propertiesGlobalKuva() const { return document_->facts().containerProperties; }
    const platform::PropertyDictionaryPtr& propertiesImageKuva() const { return document_->facts().imageProperties; }
    const std::shared_ptr<platform::TiffPicture>& TiffKuva() const { return document_->facts().tiffReader; }
    const QByteArray& ColorProfiili() const { return document_->facts().colorProfile; }
    std::int64_t TiffinVariMuoto() const { return document_->facts().samplesPerPixel; }
    std::int64_t TiffinPikselisyvyys() const { return document_->facts().bitsPerSample; }

    // Cleared by the import and set by nothing.
    bool OnCMYK() const { return onCmyk_; }
    bool AlkuperaistaKuvaaOnMuutettu() const { return pictureModified_; }

    // Display settings. The print resolution (pixels per inch) is the document's; the canvas draws
    // again when it changes. A unit that changes draws a picture again, sharpened.
    double dpiarvo() const { return document_->resolution(); }
    bool Nayta_px() const { return units_.px; }
    bool Nayta_in() const { return units_.in; }
    bool Nayta_cm() const { return units_.cm; }
    bool Nayta_pt() const { return units_.pt; }
    bool Nayta_ppi() const { return units_.ppi; }
    void setNayta_px(bool on);
    void setNayta_in(bool on);
    void setNayta_cm(bool on);
    void setNayta_pt(bool on);
    void setNayta_ppi(bool on);
    // Dims the canvas outside the crop rectangle; a change draws again.
    bool KaytaMaskia() const { return mask_; }
    void setKaytaMaskia(bool on);
    // The next paint that draws the picture draws a sharpened copy; every such paint clears it. The
    // canvas sets it itself when its picture, units or crop change.
    bool teravoitetaanKuva() const { return sharpen_; }
    void setTeravoitetaanKuva(bool on) { sharpen_ = on; }
    // The window is being resized: the crop rectangle and its handles are not drawn meanwhile.
    bool KuvanSuurennusMenossa() const { return resizing_; }

    // The fit of the picture into the canvas (canvas points) and the display scale in percent:
    // worked out by the canvas whenever its size or its picture changes, never by painting. A
    // canvas without a picture keeps the fit of its last one.
    std::int64_t tyhjaLeveys() const { return tyhjaLeveys_; }
    std::int64_t tyhjaKorkeus() const { return tyhjaKorkeus_; }
    double Prosentti() const { return prosentti_; }

    // Crop rectangle: first and second corner in canvas points (the crop tool's own), and the same
    // in picture pixels (the document's crop).
    std::int64_t Xalas() const { return tool_.xalas; }
    std::int64_t Yalas() const { return tool_.yalas; }
    std::int64_t Xylos() const { return tool_.xylos; }
    std::int64_t Yylos() const { return tool_.yylos; }
    std::int64_t KuvanXalas() const { return document_->crop().firstX; }
    std::int64_t KuvanYalas() const { return document_->crop().firstY; }
    std::int64_t KuvanXylos() const { return document_->crop().secondX; }
    std::int64_t KuvanYylos() const { return document_->crop().secondY; }
    // A finished crop exists: a press grabs its edges, and its handles are drawn. The gesture sets
    // it; endCrop clears it with the corners.
    bool EditoiRajausta() const { return tool_.editing; }
    void setEditoiRajausta(bool on) { tool_.editing = on; }
    // A new rectangle (rubber band) is being dragged.
    bool raahausMenossa() const { return tool_.rubberBand; }

    // Gesture state of an edit: which edges follow the pointer, and the press's distance from each.
    bool XalasSiirtyy() const { return tool_.moves.xalas; }
    bool XylosSiirtyy() const { return tool_.moves.xylos; }
    bool YalasSiirtyy() const { return tool_.moves.yalas; }
    bool YylosSiirtyy() const { return tool_.moves.yylos; }
    double eroXalas() const { return tool_.distances.xalas; }
    double eroXylos() const { return tool_.distances.xylos; }
    double eroYalas() const { return tool_.distances.yalas; }
    double eroYylos() const { return tool_.distances.yylos; }

    // Last pointer position over the canvas, canvas points.
    std::int64_t KelluvaX() const { return hoverX_; }
    std::int64_t KelluvaY() const { return hoverY_; }

    // The canvas's own Open: display defaults (300 ppi, every unit shown).
    void Event_Open();

    // Imports file into the document ("" only resets the canvas): the crop ends, the per-image state
    // is cleared, and the picture is decoded for the canvas's area.
    void TuoKuva(const QString& file);
    // The device pixels that a canvas of points at pixel ratio covers: the area an import decodes for.
    static QSize displayArea(const QSize& points, qreal ratio);

    void PiirraKuva(QPainter& g);
    void PiirraRaahausSuorakaide(QPainter& g);
    void PiirraRajattuSuorakaide(QPainter& g);
    // Sets the corners in canvas points and in picture pixels to 0; nothing else (a crop being
    // edited stays in edit mode, with nothing to draw) and no repaint.
    void NollaaRajauspisteet();
    void PiirraSiirtokulmat(QPainter& g);
    // Writes the crop corners in canvas points into the document as picture pixels (truncated).
    void KorjaaRajauspisteetKoonMuutoksenJalkeen();
    void TyhjennaPropertyt();

    // Ends the crop: edit mode off and the corners reset (the import, the turns and Deselect); a
    // picture is drawn again, sharpened.
    void endCrop();
    // Sets the crop corners in canvas points as a gesture leaves them (as given: neither ordered nor
    // limited), writes them into the document and redraws. Edit mode stays as it is.
    void setCropCorners(std::int64_t xalas, std::int64_t yalas, std::int64_t xylos, std::int64_t yylos);
    // The window has begun resizing: the crop overlay is hidden and the picture drawn unsharpened
    // until resizeFinished().
    void resizeStarted();
    // The resize has finished: the canvas corners follow the document's crop at the new fit (the
    // document's crop stays as it is), and the picture is drawn again, sharpened, with its overlay.
    void resizeFinished();

    // The part of the picture under the crop corners Xalas..Yylos, in picture pixels as fractions:
    // the drawn size is divided by the crop's first, so a crop can come out just below a whole
    // number of pixels, which the crop picture truncates. The document measures its crop's area
    // (ImageDocument::cropArea, what a save cuts) through this.
    QRectF cropInPicturePixels() const;
    // The crop corners Xalas..Yylos make a crop that can be saved (CropGeometry::isSavable at the
    // current fit): the rule of every command that saves the selection.
    bool hasSavableCrop() const;
    // The canvas corners Xalas..Yylos worked out again from the document's crop in picture pixels,
    // at the current fit (truncated toward zero).
    void mapCropToCanvas();

    // Repaint of the whole canvas, erasing its background.
    void Invalidate() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Units {
        bool px = false;
        bool in = false;
        bool cm = false;
        bool pt = false;
        bool ppi = false;
    };

    // Works out tyhjaLeveys, tyhjaKorkeus and Prosentti for the current size and picture.
    void refit();
    // The document's whole picture has arrived after a reduced first look.
    void wholePictureArrived();
    // The document's crop changed: unless this canvas wrote it, the corners follow it.
    void cropChangedInDocument();
    // Writes crop into the document as this canvas's own change.
    void writeCrop(const PictureCrop& crop);
    void setUnit(bool Units::*unit, bool on);

    ImageDocument* document_;
    Units units_;
    bool mask_ = false;
    bool sharpen_ = false;
    bool resizing_ = false;
    bool onCmyk_ = false;
    bool pictureModified_ = false;
    std::int64_t tyhjaLeveys_ = 0;
    std::int64_t tyhjaKorkeus_ = 0;
    double prosentti_ = 0.0;
    // The crop tool: the corners in canvas points and the gesture's state.
    CropTool tool_;
    std::int64_t hoverX_ = 0;
    std::int64_t hoverY_ = 0;

    struct Private;
    std::unique_ptr<Private> d;
};
