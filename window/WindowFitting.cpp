#include "window/WindowFitting.h"

#include "canvas/KuvaMittaKangas.h"
#include "platform/base/Numbers.h"
#include "window/KuvaIkkuna.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr int kFittingMs = 100;
constexpr int kMaximumSide = 32000;

int toSide(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaximumSide));
}

} // namespace

WindowFitting::WindowFitting(KuvaIkkuna* window) : QObject(window), window_(window)
{
    timer_ = new QTimer(window);
    timer_->setObjectName(QStringLiteral("Timer3"));
    timer_->setInterval(kFittingMs);
    connect(timer_, &QTimer::timeout, window, &KuvaIkkuna::Timer3_Action);
    timer_->start();
}

void WindowFitting::request()
{
    ++fitRequests_;
    timer_->start();
    owed_ = true;
}

// A pass made once the full-screen state has flipped but before the size has followed would size
// a normal window from the full-screen canvas. The size change that follows asks for its own fit
// when it has finished.
void WindowFitting::fullScreenChanged()
{
    ++fitRequests_;
    fittedSize_ = QSize();
    fitNeedsFollowUp_ = false;
    owed_ = false;
}

// A pass's own size change ends the fitting, as a report made inside the pass would: each drawing
// truncates the fitted size, so every further pass would take another point off the window. Only
// a pass that widened a tall window asks for the one further pass that removes the strip it left
// on the right. A fit requested after the pass (a rotation, a new picture) is still owed, whatever
// the size.
bool WindowFitting::takeOwnChange(const QSize& contentSize)
{
    const bool ownFit = fittedSize_.isValid() && fittedSize_ == contentSize && fittedRequest_ == fitRequests_;
    const bool followUp = fitNeedsFollowUp_;
    fittedSize_ = QSize();
    fitNeedsFollowUp_ = false;
    return ownFit && !followUp;
}

void WindowFitting::stop()
{
    owed_ = false;
    timer_->stop();
}

PictureFit WindowFitting::currentFit() const
{
    const KuvaMittaKangas* c = window_->KuvaMittaKangas1();
    return PictureFit::compute(c->pictureSize().width(), c->pictureSize().height(), c->width(), c->height());
}

void WindowFitting::pass()
{
    KuvaIkkuna* w = window_;
    const KuvaMittaKangas* c = w->KuvaMittaKangas1();
    if (!c->hasPicture()) {
        stop();
        return;
    }
    if (!owed_) return;
    const int ww = w->contentWidth();
    const int hw = w->contentHeight();
    // The size alone: the fit never waits for a whole picture that is still decoding.
    const int iw = c->pictureSize().width();
    const int ih = c->pictureSize().height();
    // The strips of the picture in the canvas as it is now, before this pass changes anything;
    // the canvas's last drawing may be older than the picture (a new file, a rotation) or the size.
    const PictureFit fit = currentFit();
    const bool widened = ww <= hw && ih < iw;
    // A square window or picture counts as a tall one.
    if (widened) {
        // A wide picture in a tall window: widen the window to the picture's aspect at the
        // canvas's height first.
        const int hc = c->height();
        if (hc > 0) {
            const double perPoint = static_cast<double>(iw) / hc;
            w->setWindowWidth(toSide(platform::Numbers::truncate(hw * perPoint)));
        }
    }
    w->setWindowHeight(w->contentHeight() - static_cast<int>(fit.tyhjaKorkeus));
    w->setWindowWidth(w->contentWidth() - static_cast<int>(fit.tyhjaLeveys));
    const QSize fitted(w->contentWidth(), w->contentHeight());
    if (fitted != QSize(ww, hw)) {
        fittedSize_ = fitted;
        fitNeedsFollowUp_ = widened;
        fittedRequest_ = fitRequests_;
    }
    stop();
}
