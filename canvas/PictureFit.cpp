#include "canvas/PictureFit.h"

#include "platform/base/Numbers.h"

PictureFit PictureFit::compute(std::int64_t picW, std::int64_t picH, std::int64_t canvasW, std::int64_t canvasH)
{
    PictureFit fit;
    if (picW <= 0 || picH <= 0) return fit;

    const double w = static_cast<double>(canvasW);
    const double h = static_cast<double>(canvasH);
    const double pw = static_cast<double>(picW);
    const double ph = static_cast<double>(picH);

    // A canvas without height compares as infinitely wide (or not at all when it has no width
    // either), which sends it to the height branch and a drawn size of 0.
    if (canvasH > 0 && pw / ph > w / h) {
        fit.drawW = canvasW;
        fit.drawH = platform::Numbers::truncate(w / (pw / ph));
        fit.tyhjaKorkeus = canvasH - fit.drawH;
        fit.prosentti = w / pw * 100.0;
    } else {
        fit.drawH = canvasH;
        fit.drawW = platform::Numbers::truncate(h / (ph / pw));
        fit.tyhjaLeveys = canvasW - fit.drawW;
        fit.prosentti = h / ph * 100.0;
    }
    return fit;
}
