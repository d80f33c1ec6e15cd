#pragma once

#include "document/PictureCrop.h"
#include "document/SourceFacts.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <future>
#include <memory>

template <class T>
class QFutureWatcher;

// One image as the application knows it, without any widget: the picture (picture pixels), the
// facts of its source file, the print resolution in pixels per inch, and the crop rectangle in
// picture pixels. The image window owns it and hands it to its canvas, magnifier and information
// window, which read it and redraw on its signals; writers read it.
class ImageDocument : public QObject {
    Q_OBJECT
public:
    // The turns and mirrors of the picture.
    enum class Turn { RotateRight, RotateLeft, FlipVertical, FlipHorizontal };

    explicit ImageDocument(QObject* parent = nullptr);
    ~ImageDocument() override;

    // The whole picture; null while the document holds none. After an import for a display size it
    // may still be decoding: this waits for it (running the decode here when no worker has begun
    // it), and wholePictureArrived follows from the event loop. The one call that waits: only what
    // needs every pixel asks for it (the crop, the turns, the saves), never a paint.
    // A whole picture whose decode was refused (the memory it needed was taken by other pictures)
    // or failed is asked for again here, on this thread, each time: memory may have come free
    // since. It stays null while it cannot be had (wholePictureMissing()).
    const QImage& wholePicture() const;
    // The whole picture when it is held, else null (the magnifier draws it once it has arrived).
    const QImage& wholePictureIfReady() const;
    // Where the whole picture stands for a command that needs every pixel, asked without waiting.
    enum class WholePicture {
        // It is held (or there is no picture): wholePicture() returns at once.
        Held,
        // It is on its way: wholePictureArrived follows (wholePictureMissing() then tells whether it
        // came). Its decode runs at the interface's priority from now on: a whole decode under way
        // in the background is hurried (WorkerPool::Job::hurry), and one that was refused or failed
        // is asked for again, since memory may have come free.
        Coming,
        // It was refused and the memory it needs is still taken: nothing follows.
        Missing,
    };
    WholePicture askForWholePicture();
    // A picture is shown, its whole decode has ended, and the whole picture is not held: what is
    // shown is the reduced picture of the import. A command that needs every pixel asks for the
    // whole picture (wholePicture()) and, when it is still null, cannot run.
    bool wholePictureMissing() const { return !pending_ && !displayPicture_.isNull() && picture_.isNull(); }
    void setPicture(const QImage& picture);

    // Never waits: whether a picture is held (or still decoding), its whole size (picture pixels),
    // and what can be drawn now: the whole picture, or while it decodes the reduced picture of the
    // import, which covers the display size the import was given.
    bool hasPicture() const { return !displayPicture_.isNull(); }
    QSize pictureSize() const { return pictureSize_; }
    const QImage& displayPicture() const { return displayPicture_; }
    bool wholePictureReady() const { return !pending_; }

    const SourceFacts& facts() const { return facts_; }
    void setFacts(const SourceFacts& facts);

    // Print resolution in pixels per inch. Any value is kept, 0, negative and non-finite ones too:
    // the size labels then give pixels alone.
    double resolution() const { return resolution_; }
    void setResolution(double ppi);

    const PictureCrop& crop() const { return crop_; }
    void setCrop(const PictureCrop& crop);
    // The exact part of the picture that the crop covers, picture pixels with the origin and size
    // as fractions: what a save cuts out. The view that edits the crop measures it, because where
    // the conversion truncates depends on the size at which the view draws the picture (the drawn
    // size is divided by the crop first, so a crop can come out just below a whole number of
    // pixels, which the crop picture truncates). Empty while no view measures it.
    QRectF cropArea() const;
    // The view that measures the crop's area, and how; the document forgets the measure when the
    // view goes.
    void setCropMeasure(QObject* view, std::function<QRectF()> measure);
    // The crop can be saved: there is a picture and the crop's area holds a whole picture pixel
    // each way from within the picture (PictureCrop::isSavableArea).
    bool hasSavableCrop() const { return PictureCrop::isSavableArea(cropArea(), pictureSize_); }

    // Forgets the picture and the source's facts (the resolution and the crop stay).
    void clearPicture();

    // Decodes file once, through the platform's picture reader, and keeps the picture and the
    // source's facts, which start empty (the resolution and the crop stay). True when the whole import
    // succeeded. A file that cannot be decoded is logged by its content type and handed to its
    // default application; the framework's failure kinds are logged and end the import where they
    // arose, keeping what was set before; other exceptions (the GraphicsMagick error among them)
    // reach the caller.
    bool import(const QString& file);
    // The same import for a first look in an area of displaySize device pixels: a large JPEG or
    // TIFF is decoded reduced to what covers that area, and its whole picture is decoded in the
    // background and handed over on this object's thread (wholePictureArrived). Until then
    // wholePicture() waits.
    bool import(const QString& file, const QSize& displaySize);

    // Turns or mirrors the picture exactly, pixel by pixel, and forgets the crop, whose picture
    // pixels no longer mean the same place. Nothing happens without a picture.
    void turn(Turn turn);

Q_SIGNALS:
    void pictureChanged();
    void cropChanged();
    void resolutionChanged();
    // The whole picture of an import for a display size has arrived.
    void wholePictureArrived();

public:
    // Test seam: while held, a whole decode waits before it begins until it is released (at most a
    // few minutes, and no longer than the program or someone who waits for it asks the job to stop),
    // so that a test can look at everything that happens meanwhile.
    static void holdWholeDecodes(bool hold);

private:
    struct WholeDecode;
    // Takes the whole picture from the pending decode (waiting for it) when there is one; true when
    // there was one.
    bool adoptWholePicture() const;
    // Forgets a pending whole decode: it is cancelled when no worker has begun it, else its result
    // is dropped when it arrives.
    void dropWholeDecode();
    // Starts decoding file's whole picture in the background, turned upright by the orientation
    // that orientation gives (as decodeFullPicture takes it, or for a JPEG decoded before its
    // orientation was known, turnWhenKnown: turned afterwards; below 0: dropped).
    // A decode asked for again, which someone waits for, runs at normal priority.
    std::unique_ptr<WholeDecode> startWholeDecode(const QString& file, std::shared_future<int> orientation,
                                                  bool turnWhenKnown, bool awaited = false);

    mutable QImage picture_;
    mutable QImage displayPicture_;
    QSize pictureSize_;
    mutable std::unique_ptr<WholeDecode> pending_;
    // The file and the orientation of the whole picture that the reduced picture stands for, to
    // ask for it again; empty when the picture is not a reduced import's.
    QString wholeFile_;
    int wholeOrientation_ = 1;
    SourceFacts facts_;
    double resolution_ = 0.0;
    PictureCrop crop_;
    QPointer<QObject> cropMeasurer_;
    std::function<QRectF()> cropMeasure_;
};
