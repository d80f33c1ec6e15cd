#pragma once

// A test picture for the benchmark programs.
#include <QImage>
#include <QRandomGenerator>

namespace bench {

// A picture with the smooth areas, gradients and fine detail of a photograph, so that it compresses
// and sharpens like one. The columns left of smoothColumns carry no noise.
inline QImage photographLike(int width, int height, int smoothColumns = 0)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = x < smoothColumns ? 0 : static_cast<int>(random.bounded(24));
            const int r = (x * 255 / width + noise) & 0xff;
            const int g = (y * 255 / height + noise) & 0xff;
            const int b = ((x + y) / 16 % 256 + noise) & 0xff;
            row[x] = qRgb(r, g, b);
        }
    }
    return picture;
}

} // namespace bench
