// The ICC profile reader of the import (the profile name of the information window) on any bytes:
// the tag table, 'desc' and 'mluc' descriptions.
#include "support/FuzzScratch.h"

#include "platform/imaging/IccProfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray profile(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString name = platform::IccProfile::description(profile);
    // A name is never longer than the profile that holds it.
    if (name.size() > profile.size()) std::abort();
    const QString space = platform::IccProfile::colorSpaceSignature(profile);
    if (space.size() > 4) std::abort();
    return 0;
}
