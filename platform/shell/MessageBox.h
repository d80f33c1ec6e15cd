#pragma once

#include <QString>

#include <functional>

namespace platform {

// Modal message box with one OK button, as the framework's MsgBox.
class MessageBox {
public:
    static void show(const QString& text);
    // The same with a second, smaller text under the first that says more (a writer's own words).
    static void show(const QString& text, const QString& detail);

    // Test seam: while set, texts go here and no box is shown.
    static void setRecorder(std::function<void(const QString&)> recorder);
    // Test seam: while set, the second texts go here too ("" for a box without one).
    static void setDetailRecorder(std::function<void(const QString&)> recorder);
};

} // namespace platform
