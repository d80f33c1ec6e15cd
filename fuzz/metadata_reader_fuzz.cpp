// The import's metadata side on any bytes: the container header parser (JPEG, PNG, GIF, TIFF,
// Photoshop), exiv2's read and the dictionaries built from it, with every value turned into text as
// a list would show it.
#include "support/FuzzScratch.h"

#include "platform/imaging/ImageHeader.h"
#include "platform/imaging/MetadataReader.h"

#include <QVariantList>

#include <cstdlib>

namespace {

// Touches every entry, nested groups and arrays included; the length keeps the work observable.
int walk(const QVariant& value, int depth)
{
    if (depth > 16) std::abort();  // groups are never nested that deep
    if (value.canConvert<platform::PropertyDictionaryPtr>() && value.userType() == qMetaTypeId<platform::PropertyDictionaryPtr>()) {
        const platform::PropertyDictionaryPtr group = value.value<platform::PropertyDictionaryPtr>();
        if (!group) return 0;
        int n = 0;
        for (auto it = group->values.cbegin(); it != group->values.cend(); ++it) n += it.key().size() + walk(it.value(), depth + 1);
        return n;
    }
    if (value.userType() == QMetaType::QVariantList) {
        int n = 0;
        for (const QVariant& element : value.toList()) n += walk(element, depth + 1);
        return n;
    }
    return value.toString().size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzing::FuzzScratch::writeInput(data, size);
    const platform::ImageHeader header = platform::ImageHeader::read(path);
    if (header.width < 0 || header.height < 0) std::abort();

    const platform::ImageSourceProperties properties = platform::MetadataReader::read(path);
    if (!properties.container) std::abort();  // every regular file has its container dictionary
    volatile int touched = 0;
    for (const platform::PropertyDictionaryPtr& image : properties.images) {
        if (!image) std::abort();
        touched = touched + walk(QVariant::fromValue(image), 0);
    }
    (void)touched;
    return 0;
}
