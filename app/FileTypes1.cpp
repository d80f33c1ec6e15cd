/*
 * Keeps two image file-type descriptions in function-local statics, which _Initialize fills; each
 * accessor runs _Initialize first when the flag shows it has not yet run, so callers may use the
 * types before start-up does.
 */
#include "app/FileTypes1.h"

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
} // namespace

void FileTypes1::_Initialize()
{
    platform::FileType& image = kuvatiedosto();
    image.name = QStringLiteral("Kuvatiedosto");
    image.extensionsText = QStringLiteral(".psd, .tif, .tiff, .jpg");
    // The parsed list comes from the text set just above, so that text must be assigned first.
    image.extensions = platform::FileType::parseExtensions(image.extensionsText);
    image.macType = QStringLiteral("????");
    image.macCreator = QStringLiteral("????");
    image.mimeType.clear();
    image.imported = true;
    image.conformsTo.clear();

    platform::FileType& tiff = imageXTiff();
    tiff.name = QStringLiteral("image/x-tiff");
    tiff.extensionsText = QStringLiteral(".tif;.tiff");
    tiff.extensions = platform::FileType::parseExtensions(tiff.extensionsText);
    tiff.macType = QStringLiteral("TIFF");
    tiff.macCreator = QStringLiteral("ogle");
    tiff.mimeType.clear();
    tiff.imported = true;
    tiff.conformsTo.clear();
    // Set only after both types are filled; a second call to _Initialize overwrites them with the
    // same values.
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
