#pragma once

#include "platform/shell/FileType.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// What a dialog was asked to show (for the test seam).
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString prompt;
    QString startFolder;
    QString suggestedName;
    FileType filter;
    QStringList suffixes;  // the save dialog's format extensions, the default first
};

// The Open and Save dialogs. Both are modal and return the chosen file's path, or "" when cancelled.
class FileDialogs {
public:
    static QString chooseFileToOpen(const QString& title, const QString& startFolder, const FileType& filter);
    // suffixes: the extensions (without the point) that say what will be written, the usual one
    // first; empty for no rule. The file returned then always ends in one of them (withSuffix).
    static QString chooseFileToSave(const QString& title, const QString& prompt, const QString& startFolder,
                                    const QString& suggestedName, const FileType& filter,
                                    const QStringList& suffixes = QStringList());

    // path with an extension that says what is written: kept when it ends in one of suffixes
    // (letter case ignored); an extension of another picture format replaced by the first of
    // suffixes ("x.png" becomes "x.jpg"); otherwise the first of suffixes added ("Untitled"
    // becomes "Untitled.tif", "v1.2" becomes "v1.2.tif"). Unchanged when suffixes is empty.
    static QString withSuffix(const QString& path, const QStringList& suffixes);

    // The user's Pictures folder (the home folder when there is none).
    static QString picturesFolder();

    // Test seam: answers every dialog instead of showing it ("" answers Cancel). A save dialog's
    // answer is the name as typed: the suffix rule still applies to it.
    using Answerer = std::function<QString(const FileDialogRequest&)>;
    static void setAnswerer(Answerer answerer);
};

} // namespace platform
