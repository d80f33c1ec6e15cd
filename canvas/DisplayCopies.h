#pragma once

#include "canvas/PictureFit.h"
#include "platform/base/WorkerPool.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <utility>

// The copies of a picture that a canvas draws: scaled to the drawn size in device pixels, plain
// and sharpened. Making them takes longer than anything else in a first paint, so the copies for a
// freshly imported picture are made in the background while the window opens (Job), and for the
// file the program was started with even before its window exists (prepareAhead). A paint takes a
// Job only when it draws the same picture at the same size and pixel ratio.
class DisplayCopies {
public:
    struct Copies {
        QImage plain;
        // Null when sharpening failed: the plain copy is drawn then.
        QImage sharpened;
    };

    // Copies being made for one picture at one size.
    class Job {
    public:
        // Whether these copies are those of source drawn at devicePixels at ratio.
        bool serves(const QImage& source, const QSize& devicePixels, qreal ratio) const;
        // Whether the copies are made (take() then returns at once).
        bool ready() const { return job_.isFinished(); }
        // The copies, waiting for them (or making them here when no worker has begun).
        Copies take() const;
        // Gives the copies up: not made when no worker has begun them, else dropped when done.
        void drop() const { job_.cancel(); }

    private:
        friend class DisplayCopies;
        qint64 key_ = 0;
        QSize size_;
        qreal ratio_ = 1.0;
        platform::WorkerPool::Job<Copies> job_;
    };

    // The device pixels a fit's drawn size covers at ratio.
    static QSize devicePixels(const PictureFit& fit, qreal ratio);

    // The plain copy of source scaled to devicePixels (32-bit pixels, at ratio), and its sharpened
    // version (GraphicsMagick, radius 0, sigma 1).
    static QImage scaled(const QImage& source, const QSize& devicePixels, qreal ratio);
    static QImage sharpened(const QImage& plain, qreal ratio);

    // Starts making the copies of source for a fit at a pixel ratio; null when there is nothing to
    // draw.
    static std::unique_ptr<Job> start(const QImage& source, const PictureFit& fit, qreal ratio);

    // Makes the copies that a canvas of canvasSize points at pixel ratio will draw of
    // displayPicture, a picture of pictureSize picture pixels (its whole size), before any canvas
    // exists. Those of a picture over four megapixels are made on the calling thread (the decode
    // ahead's worker) and the free workers, so that they are made by the time the decode is handed
    // on; a smaller picture's on a worker. The first canvas that prepares copies of that same
    // picture at that same size takes them (takeAhead); a newer call replaces them.
    static void prepareAhead(const QImage& displayPicture, const QSize& pictureSize, const QSize& canvasSize, qreal ratio);
    // The copies made ahead, when they serve source at devicePixels and ratio; they are handed out
    // once, and dropped when they do not serve.
    static std::unique_ptr<Job> takeAhead(const QImage& source, const QSize& devicePixels, qreal ratio);
    // Drops copies made ahead that no canvas took (before the program ends).
    static void discardAhead();
};
