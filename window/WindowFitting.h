#pragma once

#include "canvas/PictureFit.h"

#include <QObject>
#include <QSize>

class KuvaIkkuna;
class QTimer;

// The fitting of an image window to its picture: the window's fitting timer (its Timer3, 100 ms)
// and the passes it runs, each of which takes the canvas's empty strips off the window so that the
// window closes around the fitted picture. A pass is owed (KokoaMuutetaan) from a request until a
// pass has run or the window's own size change from a pass has been reported.
class WindowFitting : public QObject {
    Q_OBJECT
public:
    // The fitting of window (which owns it), with its timer started.
    explicit WindowFitting(KuvaIkkuna* window);

    QTimer* timer() const { return timer_; }
    bool owed() const { return owed_; }
    void setOwed(bool on) { owed_ = on; }

    // Every requester of a fit comes here: the request gets a new generation, so that a finished
    // report of an earlier pass's size change cannot take it back.
    void request();
    // Entering or leaving full screen drops the fits asked for at the old size.
    void fullScreenChanged();
    // A finished size change of the window has been reported: true when it was the change made by
    // the last pass for the latest request and no further pass is due, so that the fitting ends
    // (stop()) once the window has handled the report.
    bool takeOwnChange(const QSize& contentSize);
    // No pass is owed any more and the timer stops.
    void stop();
    // One pass, run by the timer's action.
    void pass();

    // The fit of the window's current picture into its canvas at the canvas's current size.
    PictureFit currentFit() const;

private:
    KuvaIkkuna* window_;
    QTimer* timer_;
    bool owed_ = false;
    QSize fittedSize_;              // the size that the last fitting pass gave the window
    bool fitNeedsFollowUp_ = false; // that pass widened a tall window and left a strip on the right
    quint64 fitRequests_ = 0;       // generation of the latest fit request
    quint64 fittedRequest_ = 0;     // the generation that the last size-changing pass served
};
