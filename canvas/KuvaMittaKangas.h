#pragma once

#include "document/ImageDocument.h"
#include "platform/imaging/PropertyDictionary.h"
#include "platform/imaging/TiffPicture.h"

#include <QColorSpace>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

// The image canvas: a view of an image document and the crop tool over it. It draws the document's
// picture fitted, with its print-size labels at the document's ppi, runs the crop selection, maps
// the crop between canvas points and picture pixels, and builds and saves the crop through the
// crop export.
// "Canvas points" are the widget's own coordinates (origin top-left); "picture pixels" are the pixel
// grid of Kuva(). The picture is always drawn from the canvas's top-left corner; the empty strips
// tyhjaLeveys (right) and tyhjaKorkeus (below) are what the fit leaves over.
//
// The document holds the picture, the source's facts, the ppi and the crop in picture pixels; the
// accessors below of the same names read them from it.
class KuvaMittaKangas : public QWidget {
    Q_OBJECT
public:
    explicit KuvaMittaKangas(QWidget* parent = nullptr);
    ~KuvaMittaKangas() override;

    // The document shown; owned by the canvas, for as long as the canvas lives.
    ImageDocument* document() const { return document_; }

    // Picture shown; null when the canvas is empty.
    const QImage& Kuva() const { return document_->picture(); }
    // Never wait for a whole picture that is still decoding (Kuva does): whether the canvas holds a
    // picture, and its whole size in picture pixels.
    bool hasPicture() const { return document_->hasPicture(); }
    QSize pictureSize() const { return document_->pictureSize(); }

    // Facts of the source file, kept for saving.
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

    // The crop as built for saving. A crop inside the picture shares the picture's pixels (see
    // CropExport::cropPicture): it is read, never written, and keeps those pixels alive until the
    // next crop is built or the canvas imports anew.
    QImage RajattuKuva;
    std::shared_ptr<platform::TiffPicture> TiffKuvaRajattu;

    // Cleared by the import and set by nothing.
    bool OnCMYK = false;
    bool AlkuperaistaKuvaaOnMuutettu = false;

    // Display settings. The print resolution (pixels per inch) is the document's.
    double dpiarvo() const { return document_->resolution(); }
    bool Nayta_px = false;
    bool Nayta_in = false;
    bool Nayta_cm = false;
    bool Nayta_pt = false;
    bool Nayta_ppi = false;
    bool KaytaMaskia = false;
    bool teravoitetaanKuva = false;
    bool KuvanSuurennusMenossa = false;

    // The fit of the picture into the canvas (canvas points) and the display scale in percent:
    // worked out by the canvas whenever its size or its picture changes, never by painting. A
    // canvas without a picture keeps the fit of its last one.
    std::int64_t tyhjaLeveys = 0;
    std::int64_t tyhjaKorkeus = 0;
    double Prosentti = 0.0;

    // Crop rectangle: first and second corner in canvas points (the crop tool's own), and the same
    // in picture pixels (the document's crop).
    std::int64_t Xalas = 0;
    std::int64_t Yalas = 0;
    std::int64_t Xylos = 0;
    std::int64_t Yylos = 0;
    std::int64_t KuvanXalas() const { return document_->crop().firstX; }
    std::int64_t KuvanYalas() const { return document_->crop().firstY; }
    std::int64_t KuvanXylos() const { return document_->crop().secondX; }
    std::int64_t KuvanYylos() const { return document_->crop().secondY; }
    bool EditoiRajausta = false;
    bool raahausMenossa = false;

    // Gesture state of an edit: which edges follow the pointer, and the press's distance from each.
    bool XalasSiirtyy = false;
    bool XylosSiirtyy = false;
    bool YalasSiirtyy = false;
    bool YylosSiirtyy = false;
    double eroXalas = 0.0;
    double eroXylos = 0.0;
    double eroYalas = 0.0;
    double eroYylos = 0.0;

    // Last pointer position over the canvas, canvas points.
    std::int64_t KelluvaX = 0;
    std::int64_t KelluvaY = 0;

    // The canvas's own Open: display defaults (300 ppi, every unit shown).
    void Event_Open();

    void TuoKuva(const QString& file);
    // Starts making the display copies (scaled and sharpened) of a picture that a canvas of
    // canvasSize points at pixel ratio ratio is about to import, on a worker thread: pictureSize is
    // the whole picture's size, displayPicture what the document will show first. The first canvas
    // whose first paint after an import draws that same picture at that same size takes them.
    static void prepareDisplayCopiesAhead(const QImage& displayPicture, const QSize& pictureSize, const QSize& canvasSize,
                                          qreal ratio);
    // The device pixels that a canvas of points at pixel ratio covers: the area an import decodes for.
    static QSize displayArea(const QSize& points, qreal ratio);
    // Drops copies made ahead that no import took, once they are done.
    static void discardDisplayCopiesAhead();
    void PiirraKuva(QPainter& g);
    void PiirraRaahausSuorakaide(QPainter& g);
    void PiirraRajattuSuorakaide(QPainter& g);
    void TeeRajattuKuva();
    void ExportRajattuKuva();
    void NollaaRajauspisteet();
    void PiirraSiirtokulmat(QPainter& g);
    void KorjaaRajauspisteetKoonMuutoksenJalkeen();
    void TallennaTiffKuva();
    QString PalautaKuvanExtensio() const;
    void ExportRajattuCGImageKuva();
    void TyhjennaPropertyt();

    // The part of the picture under the crop corners Xalas..Yylos, in picture pixels as fractions:
    // the drawn size is divided by the crop's first, so a crop can come out just below a whole
    // number of pixels, which the crop picture truncates.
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
    // Works out tyhjaLeveys, tyhjaKorkeus and Prosentti for the current size and picture.
    void refit();

    ImageDocument* document_ = nullptr;
    struct Private;
    std::unique_ptr<Private> d;
};
