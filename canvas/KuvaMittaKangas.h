#pragma once

#include "platform/imaging/PropertyDictionary.h"
#include "platform/imaging/TiffPicture.h"

#include <QColorSpace>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

// The image canvas: imports an image file, draws it fitted with its print-size labels at the chosen
// ppi, runs the crop selection, and builds and saves the crop.
// "Canvas points" are the widget's own coordinates (origin top-left); "picture pixels" are the pixel
// grid of Kuva. The picture is always drawn from the canvas's top-left corner; the empty strips
// tyhjaLeveys (right) and tyhjaKorkeus (below) are what the fit leaves over.
class KuvaMittaKangas : public QWidget {
    Q_OBJECT
public:
    explicit KuvaMittaKangas(QWidget* parent = nullptr);
    ~KuvaMittaKangas() override;

    // Picture shown; null when the canvas is empty. Rotating and opening give a new picture.
    QImage Kuva;

    // Facts of the source file, kept for saving.
    bool OnTIFFkuva = false;
    bool OnJPEGkuva = false;
    bool OnPNGkuva = false;
    QString KuvanUTI;
    QString varitila;
    QColorSpace KuvanColorSpace;
    platform::PropertyDictionaryPtr propertiesGlobalKuva;
    platform::PropertyDictionaryPtr propertiesImageKuva;
    std::shared_ptr<platform::TiffPicture> TiffKuva;
    QByteArray ColorProfiili;
    std::int64_t TiffinVariMuoto = 3;
    std::int64_t TiffinPikselisyvyys = 8;

    // The crop as built for saving.
    QImage RajattuKuva;
    std::shared_ptr<platform::TiffPicture> TiffKuvaRajattu;

    // Cleared by the import and set by nothing.
    bool OnCMYK = false;
    bool AlkuperaistaKuvaaOnMuutettu = false;

    // Display settings.
    double dpiarvo = 0.0;
    bool Nayta_px = false;
    bool Nayta_in = false;
    bool Nayta_cm = false;
    bool Nayta_pt = false;
    bool Nayta_ppi = false;
    bool KaytaMaskia = false;
    bool teravoitetaanKuva = false;
    bool KuvanSuurennusMenossa = false;

    // Geometry of the last fitted drawing (canvas points) and the display scale in percent.
    std::int64_t tyhjaLeveys = 0;
    std::int64_t tyhjaKorkeus = 0;
    double Prosentti = 0.0;

    // Crop rectangle: first and second corner in canvas points, and the same in picture pixels.
    std::int64_t Xalas = 0;
    std::int64_t Yalas = 0;
    std::int64_t Xylos = 0;
    std::int64_t Yylos = 0;
    std::int64_t KuvanXalas = 0;
    std::int64_t KuvanYalas = 0;
    std::int64_t KuvanXylos = 0;
    std::int64_t KuvanYylos = 0;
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

    // Repaint of the whole canvas, erasing its background.
    void Invalidate() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
