#pragma once

#include <QByteArray>

namespace platform {

// Photoshop's image resources, as a Photoshop file, a JPEG's APP13 segments ("Photoshop 3.0"), a
// TIFF's tag 34377 and ImageMagick's "8bim" raw profile hold them: a run of "8BIM" blocks, each
// with a 16-bit id, a padded Pascal name and a padded length.
class PhotoshopResources {
public:
    // The IPTC (IIM) block.
    static constexpr int kIptc = 0x0404;
    // The XMP packet.
    static constexpr int kXmp = 0x0424;

    // The data of the first resource with id in resources, as stored (without the padding byte
    // of an odd length); empty when there is none or the run is damaged before it.
    static QByteArray find(const QByteArray& resources, int id);
};

} // namespace platform
