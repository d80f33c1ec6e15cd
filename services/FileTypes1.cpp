/*
 * Holds the two file types in function-local statics and fills them on first use: each accessor
 * runs _Initialize while the shared flag is still false, so either accessor works even if start-up
 * did not call it.
 */
#include "services/FileTypes1.h"

namespace {
platform::FileType& kuvatiedosto()
{
    static platform::FileType type;
    return type;
}
platform::FileType& imageXTiff()
{
    static platform::FileType type;
    return type;
}
bool& initialised()
{
    static bool done = false;
    return done;
}

// Fills a type's fields in the order the framework sets them; MIME type, conforms-to and type
// identifier stay empty for both types.
void fill(platform::FileType& type, const QString& name, const QString& extensions, const QString& macType,
          const QString& macCreator)
{
    type.name = name;
    type.extensionsText = extensions;
    // The parsed list comes from the same text kept in extensionsText; the two types give it with
    // different separators (", " and ";").
    type.extensions = platform::FileType::parseExtensions(extensions);
    type.macType = macType;
    type.macCreator = macCreator;
    type.mimeType.clear();
    type.imported = true;
    type.conformsTo.clear();
}
} // namespace

void FileTypes1::_Initialize()
{
    fill(kuvatiedosto(), QStringLiteral("Kuvatiedosto"), QStringLiteral(".psd, .tif, .tiff, .jpg"), QStringLiteral("????"),
         QStringLiteral("????"));
    fill(imageXTiff(), QStringLiteral("image/x-tiff"), QStringLiteral(".tif;.tiff"), QStringLiteral("TIFF"),
         QStringLiteral("ogle"));
    // Set only after both types are filled; calling _Initialize again refills them both.
    initialised() = true;
}

const platform::FileType& FileTypes1::Kuvatiedosto()
{
    if (!initialised()) _Initialize();
    return kuvatiedosto();
}

const platform::FileType& FileTypes1::ImageXTiff()
{
    if (!initialised()) _Initialize();
    return imageXTiff();
}
