#pragma once

#include <QRectF>
#include <QSize>

#include <cmath>
#include <cstdint>

// The crop rectangle in picture pixels, as the crop tool left it: a first and a second corner
// (truncated to whole picture pixels), and the exact part of the picture that the tool's corners
// cover, which is what a save cuts out. The corners are kept as the tool left them: an edited crop
// may have its first corner past its second, or corners outside the picture.
struct PictureCrop {
    PictureCrop() = default;
    PictureCrop(std::int64_t firstX, std::int64_t firstY, std::int64_t secondX, std::int64_t secondY,
                const QRectF& area = QRectF())
        : firstX(firstX), firstY(firstY), secondX(secondX), secondY(secondY), area(area)
    {
    }

    std::int64_t firstX = 0;
    std::int64_t firstY = 0;
    std::int64_t secondX = 0;
    std::int64_t secondY = 0;
    // Picture pixels, origin and size as fractions: the tool divides its drawn size by the crop
    // first, so a crop can come out just below a whole number of pixels, which the crop picture
    // truncates. Empty when the tool gave no area.
    QRectF area;

    bool isEmpty() const { return firstX == 0 && firstY == 0 && secondX == 0 && secondY == 0; }

    // A crop that can be saved from a picture of pictureSize: its area starts on or right of and
    // below the picture's top-left corner and holds at least one whole picture pixel each way.
    bool isSavable(const QSize& pictureSize) const
    {
        if (pictureSize.width() <= 0 || pictureSize.height() <= 0) return false;
        return area.x() >= 0.0 && area.y() >= 0.0 && std::trunc(area.width()) >= 1.0 && std::trunc(area.height()) >= 1.0;
    }

    bool operator==(const PictureCrop& o) const
    {
        return firstX == o.firstX && firstY == o.firstY && secondX == o.secondX && secondY == o.secondY && area == o.area;
    }
    bool operator!=(const PictureCrop& o) const { return !(*this == o); }
};
