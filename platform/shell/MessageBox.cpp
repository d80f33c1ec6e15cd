/*
 * Shows a modal box with one OK button over the active window, or passes its texts to recorder
 * functions instead. The recorders live in function-local statics, each set or cleared through its
 * setter.
 */
#include "platform/shell/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
std::function<void(const QString&)>& recorderSlot()
{
    static std::function<void(const QString&)> recorder;
    return recorder;
}

std::function<void(const QString&)>& detailRecorderSlot()
{
    static std::function<void(const QString&)> recorder;
    return recorder;
}
} // namespace

void MessageBox::show(const QString& text)
{
    show(text, QString());
}

void MessageBox::show(const QString& text, const QString& detail)
{
    // The detail recorder is consulted only while the main recorder is set; a one-text box gives
    // it an empty string.
    if (recorderSlot()) {
        recorderSlot()(text);
        if (detailRecorderSlot()) detailRecorderSlot()(detail);
        return;
    }
    // exec() blocks until the box is closed.
    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    if (!detail.isEmpty()) box.setInformativeText(detail);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void MessageBox::setDetailRecorder(std::function<void(const QString&)> recorder)
{
    detailRecorderSlot() = std::move(recorder);
}

void MessageBox::setRecorder(std::function<void(const QString&)> recorder)
{
    recorderSlot() = std::move(recorder);
}

} // namespace platform
