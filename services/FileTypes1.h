#pragma once

#include "platform/shell/FileType.h"

// The file types by which the system filters files: the image type of the Open dialog, the drop
// target and two save dialogs, and the TIFF type of the TIFF save dialog.
class FileTypes1 {
public:
    // Makes both types; runs once at start-up, before the application object exists.
    static void _Initialize();
    static const platform::FileType& Kuvatiedosto();
    static const platform::FileType& ImageXTiff();
};
