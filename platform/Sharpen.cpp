#include "platform/Sharpen.h"

#include "platform/Exceptions.h"
#include "platform/GraphicsMagick.h"

#include <QColorSpace>

#include <Magick++.h>

namespace platform {

QImage Sharpen::sharpen(const QImage& picture, double radius, double sigma)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) return picture;
    try {
        Magick::Image image = GraphicsMagick::imageFromPicture(picture);
        image.quiet(true);
        image.sharpen(radius, sigma);
        QImage result = GraphicsMagick::pictureFromImage(image);
        if (result.isNull()) throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
        if (picture.depth() == 32 && result.format() != picture.format()) result.convertTo(picture.format());
        result.setDotsPerMeterX(picture.dotsPerMeterX());
        result.setDotsPerMeterY(picture.dotsPerMeterY());
        result.setColorSpace(picture.colorSpace());
        return result;
    } catch (const Magick::Exception& error) {
        throw GMErrorException(QString::fromLocal8Bit(error.what()));
    } catch (const std::bad_alloc&) {
        throw GMErrorException(QStringLiteral("Not enough memory for the sharpened picture"));
    }
}

} // namespace platform
