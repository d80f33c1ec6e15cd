// Base64 decoding of stored values on any text, and the round trip of any bytes.
#include "support/FuzzScratch.h"

#include "platform/base/Base64.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QByteArray decoded = platform::Base64::decode(QString::fromLatin1(bytes));
    (void)decoded;

    // Any bytes survive encoding and decoding, whatever the line length.
    const int lineLength = size > 0 ? data[0] % 80 : 76;
    if (platform::Base64::decode(platform::Base64::encode(bytes, lineLength)) != bytes) std::abort();
    return 0;
}
