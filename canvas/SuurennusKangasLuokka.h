#pragma once

#include "document/ImageDocument.h"
#include "platform/shell/Window.h"

#include <QImage>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

// The magnifier's canvas: draws the pixels of an image window's picture around the point where the
// pointer last hovered over that window's canvas, at 100 %, or at 200 % while the Option (Alt) key
// is held, with a caption in the bottom-left corner that names the scale. It is a view of the image
// window's document: it draws the whole picture once the document holds it, and draws again on the
// document's signals (a new or turned picture, the whole picture's arrival). Where the pointer is
// and at what size the image canvas draws the picture it asks its window at every paint (Aim).
// Coordinates are the canvas's own points, origin top-left.
class SuurennusKangasLuokka : public QWidget {
    Q_OBJECT
public:
    // What the image canvas shows the pointer over: its last hover point and the size at which it
    // draws the picture (its size less its empty strips), both canvas points.
    struct Aim {
        QPoint hover;
        QSize drawn;
    };

    explicit SuurennusKangasLuokka(QWidget* parent = nullptr);
    ~SuurennusKangasLuokka() override;

    // The image window whose picture is magnified (not owned); null when there is none.
    platform::Window* KohdeIkkuna() const { return window_.data(); }
    // Binds the magnifier to an image window and its document (neither owned), with the way to
    // learn the aim at each paint. Null unbinds.
    void setKohde(platform::Window* window, ImageDocument* document, std::function<Aim()> aim);
    // The image window is bound and open, and its document is there.
    bool hasKohde() const;

    // The picture drawn: the whole picture of the document (shared, not copied) once it is held;
    // null draws nothing of the picture (also while a large picture's whole decode is under way: a
    // 100 % view has nothing to show of the reduced first look).
    QImage Kuva() const;

    void PiirraKuva(QPainter& g);

    // The captions at the two scales and the font they are drawn with; the font has the glyphs of
    // the Option-key sign.
    static QString captionAtSingleScale();
    static QString captionAtDoubleScale();
    static QFont captionFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawCaption(QPainter& g, bool doubled);

    QPointer<platform::Window> window_;
    QPointer<ImageDocument> document_;
    std::function<Aim()> aim_;
    QMetaObject::Connection pictureChanged_;
    QMetaObject::Connection wholePictureArrived_;
};
