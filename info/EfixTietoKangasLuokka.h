#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QAction;
class QMenu;
class QPainter;

// The summary strip across the top of the information window: aperture, shutter speed as a stacked
// fraction, exposure bias and ISO, focal lengths, colour model and ICC profile, maker and model,
// lens, software, the GPS position with its place name, a compass needle for the image direction,
// and a warning when part of the metadata could not be listed. It reads no metadata: the list filling
// writes its fields and asks for a repaint, and every paint draws everything from the fields.
// Positions in points of the strip, origin top-left, y down; a text is placed by where it begins and
// by its base line.
class EfixTietoKangasLuokka : public QWidget {
    Q_OBJECT
public:
    explicit EfixTietoKangasLuokka(QWidget* parent = nullptr);

    QString FLuku;
    QStringList SuljinNopeus{QString(), QString(), QString()};  // whole seconds, numerator, denominator
    double ExposureBiasValue = 0;
    QString Herkkyys;
    QString PolttoValiOikea;
    QString PolttoValiSuhteutettu;
    QString VariMalli;
    QString ICCprofiili;
    QString Valmistaja;
    QString Model;
    QString Linssimalli;
    QString Ohjelma;
    QString Latitude;
    QString Longitude;
    QString LatitudeRef;
    QString LongitudeRef;
    int gpsrimpsunpituus = 0;   // width of the GPS text as last drawn; the hit test reads it
    QString Paikkatieto;
    double Kompassisuunta = 0;  // degrees clockwise from north
    bool KompassisuuntaLoytyi = false;
    QString TypeMismatchExceptionVaroitus;

    // One text as the paint draws it.
    struct Teksti {
        QString text;
        QPointF at;        // where it begins, on its base line
        int pixelSize;     // 10, or 7 for the warning after a compass
        QColor colour;     // invalid: the text colour of the palette
    };
    // What a paint draws now, in order: the texts, whether the fraction bar is drawn (and where),
    // and whether the compass is. Computed from the fields alone.
    struct Piirros {
        QVector<Teksti> texts;
        bool fractionBar = false;
        QPointF barFrom, barTo;
        bool compass = false;
        int gpsTextWidth = 0;
    };
    Piirros piirros() const;

    // The strip's font at a size (bold).
    static QFont font(int pixelSize);

    // Draws the compass with its centre at (x, y), the needle turned suunta degrees.
    static void PiirraKompassi(QPainter& g, int x, int y, double suunta);

    // Whether a press at (x, y) is over the GPS text.
    bool overGpsText(double x, double y) const;
    // The copy item's text: "Copy 60.16985 24.93838".
    QString copyItemText() const;
    // Appends the copy item to menu when (x, y) is over the GPS text.
    void ConstructContextualMenu(QMenu* menu, double x, double y);
    // Copies the coordinates when the item is the copy item.
    void ContextualMenuAction(QAction* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
