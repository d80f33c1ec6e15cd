// Numbers written by a format mask: any value (the first eight bytes, bit for bit, so NaNs,
// infinities and subnormals come up) with any mask (the rest), in two locales.
#include "support/FuzzScratch.h"

#include "platform/base/NumberFormat.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(double)) return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    const QString mask = QString::fromUtf8(reinterpret_cast<const char*>(data + sizeof value), static_cast<int>(size - sizeof value));

    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Finnish, QLocale::Finland)}) {
        platform::NumberFormat::setLocaleOverride(locale);
        const QString text = platform::NumberFormat::format(value, mask);
        if (text.isEmpty()) std::abort();
        if (std::isfinite(value) && !text.at(text.size() - 1).isDigit()) std::abort();
    }
    platform::NumberFormat::clearLocaleOverride();
    return 0;
}
