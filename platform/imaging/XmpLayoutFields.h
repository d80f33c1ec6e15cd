#pragma once

#include <QByteArray>

namespace platform {

// The properties of an XMP packet that describe the picture's layout, fitted to a picture written
// upright at another size by editing the packet's text where they stand: tiff:Orientation becomes
// 1, tiff:ImageWidth and exif:PixelXDimension the width, tiff:ImageLength and exif:PixelYDimension
// the height, whichever prefix the packet binds those namespaces to, in element or attribute form.
// Nothing else of the packet changes: its other properties, rdf:about, toolkit, namespaces,
// formatting and padding stay byte for byte (the packet grows or shrinks only by the digits that
// changed). A property the packet does not hold is not added.
class XmpLayoutFields {
public:
    // packet with those properties fitted; packet itself when none of them must change (or the
    // packet is not UTF-8 text the edit can read).
    static QByteArray fitted(const QByteArray& packet, int width, int height);
};

} // namespace platform
