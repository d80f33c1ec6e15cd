#include "platform/shell/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
FileDialogs::Answerer& answererSlot()
{
    static FileDialogs::Answerer answerer;
    return answerer;
}

// Extensions of picture formats: a typed one of these names a format, and is replaced when another
// format is written. Any other extension is taken as part of the name.
bool isPictureExtension(const QString& extension)
{
    static const QStringList extensions = {
        QStringLiteral("avif"), QStringLiteral("bmp"),  QStringLiteral("gif"),  QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("ico"),  QStringLiteral("j2k"),  QStringLiteral("jp2"),
        QStringLiteral("jpe"),  QStringLiteral("jpeg"), QStringLiteral("jpg"),  QStringLiteral("jxl"),
        QStringLiteral("pbm"),  QStringLiteral("pgm"),  QStringLiteral("png"),  QStringLiteral("ppm"),
        QStringLiteral("psd"),  QStringLiteral("svg"),  QStringLiteral("tga"),  QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("xpm"),
    };
    return extensions.contains(extension, Qt::CaseInsensitive);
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

QString FileDialogs::withSuffix(const QString& path, const QStringList& suffixes)
{
    if (path.isEmpty() || suffixes.isEmpty()) return path;
    QString name = QFileInfo(path).fileName();
    const QString folderPart = path.left(path.size() - name.size());
    // A name typed with a point at its end asks for no extension of its own.
    while (name.endsWith(QLatin1Char('.'))) name.chop(1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot <= 0 ? QString() : name.mid(dot + 1);
    if (!extension.isEmpty() && suffixes.contains(extension, Qt::CaseInsensitive)) return path;
    const QString base = !extension.isEmpty() && isPictureExtension(extension) ? name.left(dot) : name;
    return folderPart + base + QLatin1Char('.') + suffixes.first();
}

QString FileDialogs::chooseFileToSave(const QString& title, const QString& prompt, const QString& startFolder,
                                      const QString& suggestedName, const FileType& filter,
                                      const QStringList& suffixes)
{
    FileDialogRequest request;
    request.save = true;
    request.title = title;
    request.prompt = prompt;
    request.startFolder = startFolder;
    request.suggestedName = suggestedName;
    request.filter = filter;
    request.suffixes = suffixes;
    if (answererSlot()) return withSuffix(answererSlot()(request), suffixes);
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder, filter.dialogFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (!suffixes.isEmpty()) dialog.setDefaultSuffix(suffixes.first());
    dialog.selectFile(suggestedName);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        const QString chosen = dialog.selectedFiles().first();
        const QString named = withSuffix(chosen, suffixes);
        // The dialog asked before replacing the file it was given; a changed name that exists is
        // offered again, so that the dialog asks about that file instead.
        if (named == chosen || !QFileInfo::exists(named)) return named;
        dialog.selectFile(named);
    }
}

void FileDialogs::setAnswerer(Answerer answerer)
{
    answererSlot() = std::move(answerer);
}

} // namespace platform
