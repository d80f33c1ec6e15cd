#pragma once

#include "document/PictureCrop.h"
#include "document/SourceFacts.h"

#include <QImage>
#include <QObject>
#include <QString>

// One image as the application knows it, without any widget: the picture (picture pixels), the
// facts of its source file, the print resolution in pixels per inch, and the crop rectangle in
// picture pixels. Views and writers read it; every change is announced by a signal.
class ImageDocument : public QObject {
    Q_OBJECT
public:
    // The turns and mirrors of the picture.
    enum class Turn { RotateRight, RotateLeft, FlipVertical, FlipHorizontal };

    explicit ImageDocument(QObject* parent = nullptr);
    ~ImageDocument() override;

    // The picture; null while the document holds none.
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);

    const SourceFacts& facts() const { return facts_; }
    void setFacts(const SourceFacts& facts);

    // Print resolution in pixels per inch. Any value is kept, 0, negative and non-finite ones too:
    // the size labels then give pixels alone.
    double resolution() const { return resolution_; }
    void setResolution(double ppi);

    const PictureCrop& crop() const { return crop_; }
    void setCrop(const PictureCrop& crop);

    // Forgets the picture and the source's facts (the resolution and the crop stay).
    void clearPicture();

    // Decodes file once, through the platform's picture reader, and keeps the picture and the
    // source's facts, which start empty (the resolution and the crop stay). True when the whole import
    // succeeded. A file that cannot be decoded is logged by its content type and handed to its
    // default application; the framework's failure kinds are logged and end the import where they
    // arose, keeping what was set before; other exceptions (the GraphicsMagick error among them)
    // reach the caller.
    bool import(const QString& file);

    // Turns or mirrors the picture exactly, pixel by pixel, and forgets the crop, whose picture
    // pixels no longer mean the same place. Nothing happens without a picture.
    void turn(Turn turn);

Q_SIGNALS:
    void pictureChanged();
    void cropChanged();
    void resolutionChanged();

private:
    QImage picture_;
    SourceFacts facts_;
    double resolution_ = 0.0;
    PictureCrop crop_;
};
