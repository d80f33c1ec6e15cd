#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Writes a picture as a baseline JFIF JPEG file with libjpeg.
class JpegExporter {
public:
    QString file;
    int resolutionUnit = 1;         // JFIF density unit: 0 none (aspect ratio only), 1 dots per inch, 2 per cm
    int horizontalResolution = 72;  // JFIF densities; clamped to the 16-bit field, 1..65535
    int verticalResolution = 72;
    int quality = 75;               // libjpeg quality, 1..100; 90 and above keep full colour resolution (4:4:4)
    QImage picture;                 // transparent parts are laid over white; read a band of rows at a
                                    // time (32-bit opaque rows go to libjpeg as they are), never copied
                                    // whole, so it may share a larger picture's pixels (PictureView)

    // Writes picture to file through a temporary file beside it. False, with an existing file left
    // as it was, when there is no picture, the folder cannot be written or libjpeg fails.
    bool exportFile();

    // What failed in the last exportFile().
    QString errorText() const;

private:
    QString error_;
};

} // namespace platform
