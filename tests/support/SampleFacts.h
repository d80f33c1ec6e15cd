#pragma once

#include <vector>

namespace testenv {

// What an import of a sample image of tests/data keeps: the picture's upright size (picture pixels)
// and the facts of its source.
struct SampleFacts {
    const char* fixture;
    int width, height;
    bool tiff, jpeg, png;
    const char* typeIdentifier;
    const char* colourModel;  // nullptr where the test does not name one
    int samples, bits;        // the TIFF's samples per pixel and bits per sample; 0 for other files
    bool profile;             // the source's colour profile is kept
};

inline const std::vector<SampleFacts>& sampleFacts()
{
    static const std::vector<SampleFacts> samples = {
        {"jpeg_sony_dsc-hx5v_gps.jpg", 730, 547, false, true, false, "public.jpeg", "RGB", 0, 0, false},
        {"jpeg_canon_eos_d60_300dpi.jpg", 1772, 1181, false, true, false, "public.jpeg", "RGB", 0, 0, false},
        // Shown upright: stored 311 x 450 with orientation 6.
        {"jpeg_sony_cybershot_orientation6.jpg", 450, 311, false, true, false, "public.jpeg", "RGB", 0, 0, false},
        {"png_rgba_icc_exif_144dpi.png", 640, 513, false, false, true, "public.png", "RGB", 0, 0, false},
        {"png_gray_alpha_72dpi.png", 8, 12, false, false, true, "public.png", "Monochrome", 0, 0, false},
        {"gif_logo_transparent.gif", 135, 135, false, false, false, "com.compuserve.gif", nullptr, 0, 0, false},
        {"psd_rgb8_96dpi.psd", 128, 128, false, false, false, "", "RGB", 0, 0, false},
        {"tiff_rgb8_icc_srgb_96dpi.tif", 128, 128, true, false, false, "public.tiff", "RGB", 3, 8, true},
        {"tiff_bilevel_300dpi.tif", 664, 813, true, false, false, "public.tiff", "Monochrome", 1, 1, false},
        {"tiff_gray8_125dpi.tif", 277, 339, true, false, false, "public.tiff", "Monochrome", 1, 8, false},
        {"tiff_rgb16_deflate_72dpi.tif", 100, 40, true, false, false, "public.tiff", "RGB", 3, 16, false},
    };
    return samples;
}

} // namespace testenv
