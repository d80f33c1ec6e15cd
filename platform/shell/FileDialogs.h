#pragma once

#include "platform/shell/FileType.h"

#include <QString>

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
};

// The Open and Save dialogs. Both are modal and return the chosen file's path, or "" when cancelled.
class FileDialogs {
public:
    static QString chooseFileToOpen(const QString& title, const QString& startFolder, const FileType& filter);
    static QString chooseFileToSave(const QString& title, const QString& prompt, const QString& startFolder,
                                    const QString& suggestedName, const FileType& filter);

    // The user's Pictures folder (the home folder when there is none).
    static QString picturesFolder();

    // Test seam: answers every dialog instead of showing it ("" answers Cancel).
    using Answerer = std::function<QString(const FileDialogRequest&)>;
    static void setAnswerer(Answerer answerer);
};

} // namespace platform
