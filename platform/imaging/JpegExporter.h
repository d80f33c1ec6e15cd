#pragma once

#include <QByteArray>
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
    QByteArray iccProfile;          // the colour profile of the picture's pixels, embedded in APP2
                                    // markers (split over several when large) when it is an RGB ICC
                                    // profile; none is embedded otherwise
    int threads = 0;                // a picture of more than about 2 MB of pixels is encoded in stripes
                                    // on this many cores at once (0: one a processor), joined by
                                    // restart markers: the file libjpeg writes for it with a restart
                                    // interval of one stripe

    // Writes picture to file through a temporary file beside it, the encoded bytes going to the file
    // as they are made. False, with an existing file left as it was, when there is no picture, the
    // folder cannot be written, a write fails (the encoder stops at once) or libjpeg fails.
    bool exportFile();

    // What failed in the last exportFile().
    QString errorText() const;

private:
    QString error_;
};

} // namespace platform
