#pragma once

#include "platform/shell/Window.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class KuvaMittaKangas;
class QPainter;

// The magnifier's canvas: draws the pixels of the image canvas's picture around that canvas's hover
// point, at 100 %, or at 200 % while the Option (Alt) key is held, with a caption in the bottom-left
// corner that names the scale. It keeps nothing between paints: every paint draws from the image
// window's document and canvas as they are. Coordinates are the canvas's own points, origin
// top-left.
class SuurennusKangasLuokka : public QWidget {
    Q_OBJECT
public:
    explicit SuurennusKangasLuokka(QWidget* parent = nullptr);

    // The image window whose picture is magnified (not owned); null when there is none.
    QPointer<platform::Window> KohdeIkkuna;
    // Binds the magnifier to an image window and its canvas, whose document it draws.
    void setKohde(platform::Window* window, KuvaMittaKangas* canvas);

    // The picture drawn: the whole picture of the image canvas's document (shared, not copied) once
    // it is held; null draws nothing (also while a large picture's whole decode is under way: a
    // 100 % view has nothing to show of the reduced first look).
    QImage Kuva() const;

    // The image canvas of KohdeIkkuna; null when the window or its canvas is gone.
    KuvaMittaKangas* kohdeKangas() const;

    void PiirraKuva(QPainter& g);

    // The captions at the two scales and the font they are drawn with; the font has the glyphs of
    // the Option-key sign.
    static QString captionAtSingleScale();
    static QString captionAtDoubleScale();
    static QFont captionFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<KuvaMittaKangas> canvas_;
};
