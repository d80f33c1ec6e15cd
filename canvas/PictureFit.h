#pragma once

#include <cstdint>

// How a picture is fitted into the canvas: drawn from the canvas's top-left corner, keeping its
// aspect, filling the canvas in one dimension. Sizes are in canvas points, the picture's in
// picture pixels.
class PictureFit {
public:
    std::int64_t drawW = 0;
    std::int64_t drawH = 0;
    // Empty strips right of and below the drawn picture.
    std::int64_t tyhjaLeveys = 0;
    std::int64_t tyhjaKorkeus = 0;
    // Drawn size over picture size, times 100.
    double prosentti = 0.0;

    // A picture wider (by aspect) than the canvas is limited by the canvas's width; any other,
    // an equal aspect included, by its height. Drawn sizes are truncated toward zero.
    static PictureFit compute(std::int64_t picW, std::int64_t picH, std::int64_t canvasW, std::int64_t canvasH);
};
