/*
 * Converts between crop corners in canvas points and picture pixels, always dividing by the drawn
 * size before multiplying. A picture-space origin and exact size are kept as doubles, and only the
 * size is truncated to whole pixels. isSavable checks corner order and non-negative first corners,
 * then relies on source for the pixel count.
 */
#include "canvas/CropGeometry.h"

#include "platform/base/Numbers.h"

#include <cmath>

std::int64_t CropGeometry::toPicturePixels(std::int64_t canvasPoint, std::int64_t drawnSize, std::int64_t pictureSize)
{
    // Without this guard a zero drawn size would divide by zero. As an example, point 150 of a
    // 300-point drawing over 3000 pixels gives 0.5 × 3000 = 1500.
    if (drawnSize == 0) return 0;
    return platform::Numbers::truncate(static_cast<double>(canvasPoint) / static_cast<double>(drawnSize)
                                       * static_cast<double>(pictureSize));
}

double CropGeometry::exactLength(std::int64_t pictureSize, std::int64_t drawnSize, std::int64_t cropSize)
{
    if (drawnSize == 0 || cropSize == 0) return 0.0;
    // For example, a picture of 3000 pixels drawn at 300 points with a 150-point crop gives 300 /
    // 150 = 2, and 3000 / 2 = 1500.
    return static_cast<double>(pictureSize) / (static_cast<double>(drawnSize) / static_cast<double>(cropSize));
}

CropGeometry::Source CropGeometry::source(std::int64_t picW, std::int64_t picH, std::int64_t drawnW, std::int64_t drawnH,
                                          std::int64_t xalas, std::int64_t yalas, std::int64_t xylos, std::int64_t yylos)
{
    Source s;
    // A reversed corner pair gives a negative length here; isSavable rejects that pair before it
    // uses source.
    s.width = exactLength(picW, drawnW, xylos - xalas);
    s.height = exactLength(picH, drawnH, yylos - yalas);
    if (drawnW != 0) s.x = static_cast<double>(xalas) / static_cast<double>(drawnW) * static_cast<double>(picW);
    if (drawnH != 0) s.y = static_cast<double>(yalas) / static_cast<double>(drawnH) * static_cast<double>(picH);
    s.pixelWidth = platform::Numbers::truncate(s.width);
    s.pixelHeight = platform::Numbers::truncate(s.height);
    return s;
}

bool CropGeometry::isSavable(std::int64_t picW, std::int64_t picH, std::int64_t drawnW, std::int64_t drawnH,
                             std::int64_t xalas, std::int64_t yalas, std::int64_t xylos, std::int64_t yylos)
{
    if (picW <= 0 || picH <= 0) return false;
    if (!(xalas < xylos) || !(yalas < yylos) || xalas < 0 || yalas < 0) return false;
    const Source s = source(picW, picH, drawnW, drawnH, xalas, yalas, xylos, yylos);
    // A crop covering less than one pixel fails here. For example, a 100-pixel picture drawn at
    // 1000 points with a 5-point crop gives 100 / (1000 / 5) = 0.5, which truncates to 0.
    return s.pixelWidth >= 1 && s.pixelHeight >= 1;
}
