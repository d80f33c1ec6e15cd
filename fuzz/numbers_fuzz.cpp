// The number readers of the preferences and typed values on any text.
#include "support/FuzzScratch.h"

#include "platform/base/Numbers.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const double value = platform::Numbers::val(text);
    const bool nonFinite = platform::Numbers::namesNonFiniteNumber(text);
    (void)nonFinite;
    bool ok = false;
    const double typed = platform::Numbers::fromLocaleText(text, &ok);
    if (!ok && typed != 0) std::abort();

    for (const double v : {value, typed}) {
        const std::int64_t whole = platform::Numbers::truncate(v);
        if (std::isnan(v) && whole != 0) std::abort();
        const QString written = platform::Numbers::realText(v);
        // A finite number's text reads back as (nearly) the same number.
        if (std::isfinite(v)) {
            const double back = platform::Numbers::val(written);
            if (std::fabs(back - v) > std::fabs(v) * 1e-14 + 1e-300) std::abort();
        }
    }
    return 0;
}
