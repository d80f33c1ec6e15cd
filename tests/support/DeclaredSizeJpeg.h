#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

// A baseline JPEG of 16 × 16 pixels whose frame header then declares width × height: a few hundred
// bytes that readers take for a picture of the declared size.
inline QByteArray jpegDeclaring(int width, int height)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(qRgb(40, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(picture)) return QByteArray();
    QByteArray bytes = buffer.data();
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0) return QByteArray();
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xff);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xff);
    return bytes;
}
