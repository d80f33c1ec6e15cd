#include "window/WholePictureWait.h"

#include "document/ImageDocument.h"
#include "window/WholePictureCheck.h"

#include <QTimer>

#include <algorithm>

WholePictureWait::WholePictureWait(QWidget* window, ImageDocument* document)
    : QObject(window), window_(window), document_(document)
{
    // The commands run after every receiver of the signal has seen the picture (the canvas, the
    // magnifier), and not inside the signal: a command may open a modal dialog.
    connect(document, &ImageDocument::wholePictureArrived, this,
            [this] { QTimer::singleShot(0, this, &WholePictureWait::arrived); });
}

bool WholePictureWait::waitingFor(const QString& key) const
{
    return std::any_of(waiting_.begin(), waiting_.end(), [&key](const Waiting& w) { return w.key == key; });
}

void WholePictureWait::run(const QString& key, const QString& logName, std::function<void()> command)
{
    if (!document_) return;
    if (!waiting_.empty() || document_->askForWholePicture() == ImageDocument::WholePicture::Coming) {
        if (waitingFor(key)) return;
        waiting_.push_back({key, logName, std::move(command)});
        if (window_) window_->setCursor(Qt::WaitCursor);
        return;
    }
    // Held, or refused at once: the command runs now and says itself when it cannot.
    command();
}

void WholePictureWait::drop()
{
    waiting_.clear();
    if (window_) window_->unsetCursor();
}

void WholePictureWait::arrived()
{
    if (!document_ || waiting_.empty() || !document_->wholePictureReady()) return;
    const std::vector<Waiting> commands = std::move(waiting_);
    drop();
    const bool missing = document_->wholePictureMissing();
    for (const Waiting& w : commands) {
        if (!document_) return;
        if (missing) WholePictureCheck::reportMissing(*document_, w.logName);
        else w.command();
    }
}
