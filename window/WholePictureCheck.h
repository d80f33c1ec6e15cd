#pragma once

#include <QString>

class ImageDocument;

// Commands that need every pixel of the picture a window shows (saving the selection, turning,
// the magnifier). A picture opened reduced whose whole decode did not fit in memory is asked for
// again before the command runs (WholePictureWait, ImageDocument::askForWholePicture); when it
// still cannot be had, the user is told in a message box why the command does not run, and the log
// says which picture and command it was.
class WholePictureCheck {
public:
    // True when the whole picture is held (or is still being decoded, which the command draws on
    // its arrival); false after telling the user that command cannot run. Nothing is decoded here.
    static bool available(const ImageDocument& document, const QString& command);
    // Tells the user (and the log) that command cannot run, without asking for the picture again:
    // for a view that learns of the refusal from the document's signal, on the interface thread.
    static void reportMissing(const ImageDocument& document, const QString& command);
    // The texts of the message box.
    static QString messageText();
    static QString messageDetail();
};
