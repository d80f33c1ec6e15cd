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

    // The summary's values, written by the list filling; a setter that changes a value asks for a
    // repaint. SuljinNopeus: whole seconds, numerator, denominator; Kompassisuunta: degrees
    // clockwise from north; gpsrimpsunpituus: width of the GPS text as last drawn (the hit test
    // reads it).
    const QString& FLuku() const { return FLuku_; }
    void setFLuku(const QString& value);
    const QStringList& SuljinNopeus() const { return SuljinNopeus_; }
    void setSuljinNopeus(const QStringList& value);
    double ExposureBiasValue() const { return ExposureBiasValue_; }
    void setExposureBiasValue(double value);
    const QString& Herkkyys() const { return Herkkyys_; }
    void setHerkkyys(const QString& value);
    const QString& PolttoValiOikea() const { return PolttoValiOikea_; }
    void setPolttoValiOikea(const QString& value);
    const QString& PolttoValiSuhteutettu() const { return PolttoValiSuhteutettu_; }
    void setPolttoValiSuhteutettu(const QString& value);
    const QString& VariMalli() const { return VariMalli_; }
    void setVariMalli(const QString& value);
    const QString& ICCprofiili() const { return ICCprofiili_; }
    void setICCprofiili(const QString& value);
    const QString& Valmistaja() const { return Valmistaja_; }
    void setValmistaja(const QString& value);
    const QString& Model() const { return Model_; }
    void setModel(const QString& value);
    const QString& Linssimalli() const { return Linssimalli_; }
    void setLinssimalli(const QString& value);
    const QString& Ohjelma() const { return Ohjelma_; }
    void setOhjelma(const QString& value);
    const QString& Latitude() const { return Latitude_; }
    void setLatitude(const QString& value);
    const QString& Longitude() const { return Longitude_; }
    void setLongitude(const QString& value);
    const QString& LatitudeRef() const { return LatitudeRef_; }
    void setLatitudeRef(const QString& value);
    const QString& LongitudeRef() const { return LongitudeRef_; }
    void setLongitudeRef(const QString& value);
    int gpsrimpsunpituus() const { return gpsrimpsunpituus_; }
    const QString& Paikkatieto() const { return Paikkatieto_; }
    void setPaikkatieto(const QString& value);
    double Kompassisuunta() const { return Kompassisuunta_; }
    void setKompassisuunta(double value);
    bool KompassisuuntaLoytyi() const { return KompassisuuntaLoytyi_; }
    void setKompassisuuntaLoytyi(bool value);
    const QString& TypeMismatchExceptionVaroitus() const { return TypeMismatchExceptionVaroitus_; }
    void setTypeMismatchExceptionVaroitus(const QString& value);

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

private:
    // Sets field to value and asks for a repaint when it changed.
    template <class T>
    void change(T& field, const T& value);

    QString FLuku_;
    QStringList SuljinNopeus_{QString(), QString(), QString()};
    double ExposureBiasValue_ = 0;
    QString Herkkyys_;
    QString PolttoValiOikea_;
    QString PolttoValiSuhteutettu_;
    QString VariMalli_;
    QString ICCprofiili_;
    QString Valmistaja_;
    QString Model_;
    QString Linssimalli_;
    QString Ohjelma_;
    QString Latitude_;
    QString Longitude_;
    QString LatitudeRef_;
    QString LongitudeRef_;
    int gpsrimpsunpituus_ = 0;
    QString Paikkatieto_;
    double Kompassisuunta_ = 0;
    bool KompassisuuntaLoytyi_ = false;
    QString TypeMismatchExceptionVaroitus_;
};
