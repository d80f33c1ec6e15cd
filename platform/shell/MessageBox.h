#pragma once

#include <QString>

#include <functional>

namespace platform {

// Modal message box with one OK button, as the framework's MsgBox.
class MessageBox {
public:
    static void show(const QString& text);

    // Test seam: while set, texts go here and no box is shown.
    static void setRecorder(std::function<void(const QString&)> recorder);
};

} // namespace platform
