#include "platform/shell/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace platform {

namespace {
FileDialogs::Answerer& answererSlot()
{
    static FileDialogs::Answerer answerer;
    return answerer;
}
} // namespace

QString FileDialogs::picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists()) return pictures;
    return QDir::homePath();
}

QString FileDialogs::chooseFileToOpen(const QString& title, const QString& startFolder, const FileType& filter)
{
    FileDialogRequest request;
    request.title = title;
    request.startFolder = startFolder;
    request.filter = filter;
    if (answererSlot()) return answererSlot()(request);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startFolder, filter.dialogFilter());
}

QString FileDialogs::chooseFileToSave(const QString& title, const QString& prompt, const QString& startFolder,
                                      const QString& suggestedName, const FileType& filter)
{
    FileDialogRequest request;
    request.save = true;
    request.title = title;
    request.prompt = prompt;
    request.startFolder = startFolder;
    request.suggestedName = suggestedName;
    request.filter = filter;
    if (answererSlot()) return answererSlot()(request);
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder, filter.dialogFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

void FileDialogs::setAnswerer(Answerer answerer)
{
    answererSlot() = std::move(answerer);
}

} // namespace platform
