#pragma once

#include <cstdint>

// The crop rectangle in picture pixels: a first and a second corner. The corners are kept as the
// crop tool left them: an edited crop may have its first corner past its second, or corners
// outside the picture; it is a crop to save only when the first corner is above and left of the
// second.
struct PictureCrop {
    std::int64_t firstX = 0;
    std::int64_t firstY = 0;
    std::int64_t secondX = 0;
    std::int64_t secondY = 0;

    bool isEmpty() const { return firstX == 0 && firstY == 0 && secondX == 0 && secondY == 0; }
    bool operator==(const PictureCrop& o) const
    {
        return firstX == o.firstX && firstY == o.firstY && secondX == o.secondX && secondY == o.secondY;
    }
    bool operator!=(const PictureCrop& o) const { return !(*this == o); }
};
