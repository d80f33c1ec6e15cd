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
} // namespace

void MessageBox::show(const QString& text)
{
    if (recorderSlot()) {
        recorderSlot()(text);
        return;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void MessageBox::setRecorder(std::function<void(const QString&)> recorder)
{
    recorderSlot() = std::move(recorder);
}

} // namespace platform
