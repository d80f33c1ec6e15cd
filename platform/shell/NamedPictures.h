#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace platform {

// Named pictures of the application's resources: ":/pictures/<name>.svg", rendered at the drawing's own
// size on a transparent background, or else ":/pictures/<name>.png". A name with neither gives a null
// QImage. Nothing is cached here: every load() reads the resources (or asks the test loader). The
// floor that builds the pictures in registers them before it asks for one.
class NamedPictures {
public:
    static QImage load(const QString& name);

    // Test seam: replaces the resource lookup (nullptr restores it).
    static void setLoaderForTests(std::function<QImage(const QString&)> loader);
    // How many times load() has been called since the process started.
    static int loadCount();
};

} // namespace platform
