// The TIFF facts the import reads through libtiff: samples per pixel, bits per sample and the
// embedded ICC profile.
#include "support/FuzzScratch.h"

#include "platform/imaging/TiffPicture.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::TiffPicture tiff;
    if (!tiff.open(fuzzing::FuzzScratch::writeInput(data, size))) {
        if (tiff.samplesPerPixel() != 0 || tiff.bitsPerSample() != 0 || !tiff.colorProfile().isEmpty()) std::abort();
        if (tiff.errorText().isEmpty()) std::abort();
        return 0;
    }
    if (tiff.samplesPerPixel() < 0 || tiff.bitsPerSample() < 0) std::abort();
    // A profile read from the file is held as bytes; asking for it again gives the same bytes.
    if (tiff.colorProfile() != tiff.colorProfile()) std::abort();
    return 0;
}
