#pragma once

#include "platform/imaging/PropertyDictionary.h"

#include <memory>

namespace Exiv2 {
class ExifData;
}

namespace platform {

// The image reader's Exif groups, built from exiv2's Exif data with the reader's key names:
// "{TIFF}" from Exif.Image.*, "{Exif}" from Exif.Photo.*, "{GPS}" from Exif.GPSInfo.* (keys
// without the "GPS" prefix, coordinates as unsigned decimal degrees) and "{ExifAux}" from the
// maker note's lens and serial-number tags, "{MakerCanon}" and "{MakerNikon}" from those two
// makers' notes. Keys are chosen by IFD and tag number, so they stay the same whatever exiv2 calls
// a tag. Rationals become doubles, whole numbers qlonglong, tags with several numbers arrays,
// texts QString, also the IFD0 texts stored as bytes (Windows's XP fields in UTF-16, the DNG
// names such as OriginalRawFileName); undefined bytes stay raw except the few that the reader
// interprets (versions, components, comments). Tags that only describe the file's layout (strip
// offsets, pointers to other directories, embedded blocks) are left out. Every entry records its
// exiv2 key.
class ExifProperties {
public:
    struct Groups {
        std::shared_ptr<PropertyDictionary> tiff;
        std::shared_ptr<PropertyDictionary> exif;
        std::shared_ptr<PropertyDictionary> gps;
        std::shared_ptr<PropertyDictionary> aux;
        // "{MakerCanon}" and "{MakerNikon}": the maker notes' camera settings (drive, focus and
        // quality modes, lens type and apertures, temperature, ISO setting, shutter count...).
        std::shared_ptr<PropertyDictionary> makerCanon;
        std::shared_ptr<PropertyDictionary> makerNikon;
    };

    // A group is null when no tag went into it.
    static Groups build(const Exiv2::ExifData& data);

    // The tags of Exif.Image that describe the layout of a TIFF file's pixels and blocks rather
    // than the picture; they have no meaning once the pixels are stored elsewhere.
    static bool isLayoutTag(const char* imageTagName);
};

} // namespace platform
