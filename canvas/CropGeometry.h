#pragma once

#include <cstdint>

// Arithmetic between the crop rectangle in canvas points and the picture's pixels. The picture is
// drawn from the canvas origin at drawnW x drawnH points (the canvas less its empty strips).
class CropGeometry {
public:
    // A canvas coordinate as a picture pixel coordinate: divide by the drawn size first, multiply
    // by the picture size second, truncate toward zero. 0 when nothing is drawn.
    static std::int64_t toPicturePixels(std::int64_t canvasPoint, std::int64_t drawnSize, std::int64_t pictureSize);

    // The length in picture pixels that cropSize canvas points cover, computed as
    // pictureSize / (drawnSize / cropSize): the drawn size is divided by the crop first, which is
    // not always pictureSize * cropSize / drawnSize in the last bit (3000 / (300 / 66) is just
    // below 660). 0 when nothing is drawn.
    static double exactLength(std::int64_t pictureSize, std::int64_t drawnSize, std::int64_t cropSize);

    // The part of the picture under a crop rectangle, in picture pixels: its exact size and
    // origin, and the whole size of the crop picture (truncated toward zero).
    struct Source {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
        std::int64_t pixelWidth = 0;
        std::int64_t pixelHeight = 0;
    };
    static Source source(std::int64_t picW, std::int64_t picH, std::int64_t drawnW, std::int64_t drawnH,
                         std::int64_t xalas, std::int64_t yalas, std::int64_t xylos, std::int64_t yylos);

    // A crop rectangle that can be saved: there is a picture, the first corner lies on or right of
    // and below the canvas's left and top edges and strictly left of and above the second corner,
    // and the crop holds at least one whole picture pixel each way (a rectangle narrower than one
    // picture pixel of an enlarged picture holds none).
    static bool isSavable(std::int64_t picW, std::int64_t picH, std::int64_t drawnW, std::int64_t drawnH,
                          std::int64_t xalas, std::int64_t yalas, std::int64_t xylos, std::int64_t yylos);
};
