#pragma once

#include <QRectF>
#include <QSize>

#include <cmath>
#include <cstdint>

// The crop rectangle in picture pixels, as the crop tool left it: a first and a second corner
// (truncated to whole picture pixels). The corners are kept as the tool left them: an edited crop
// may have its first corner past its second, or corners outside the picture.
struct PictureCrop {
    PictureCrop() = default;
    PictureCrop(std::int64_t firstX, std::int64_t firstY, std::int64_t secondX, std::int64_t secondY)
        : firstX(firstX), firstY(firstY), secondX(secondX), secondY(secondY)
    {
    }

    std::int64_t firstX = 0;
    std::int64_t firstY = 0;
    std::int64_t secondX = 0;
    std::int64_t secondY = 0;

    bool isEmpty() const { return firstX == 0 && firstY == 0 && secondX == 0 && secondY == 0; }

    // An area of a picture of pictureSize (picture pixels, origin and size as fractions) that a
    // save can cut: it starts on or right of and below the picture's top-left corner and holds at
    // least one whole picture pixel each way.
    static bool isSavableArea(const QRectF& area, const QSize& pictureSize)
    {
        if (pictureSize.width() <= 0 || pictureSize.height() <= 0) return false;
        return area.x() >= 0.0 && area.y() >= 0.0 && std::trunc(area.width()) >= 1.0 && std::trunc(area.height()) >= 1.0;
    }

    bool operator==(const PictureCrop& o) const
    {
        return firstX == o.firstX && firstY == o.firstY && secondX == o.secondX && secondY == o.secondY;
    }
    bool operator!=(const PictureCrop& o) const { return !(*this == o); }
};
