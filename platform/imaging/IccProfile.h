#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Facts read from the bytes of an ICC colour profile.
class IccProfile {
public:
    // The profile's description ('desc' tag, ICC v2 text description or v4 multi-localised
    // Unicode, the English entry preferred); "" when the profile has none or is damaged.
    static QString description(const QByteArray& profile);

    // The profile's colour space signature without trailing blanks ("RGB", "GRAY", "CMYK", "Lab").
    static QString colorSpaceSignature(const QByteArray& profile);

    // The kind of pixel data a profile is to describe.
    enum class Data { Rgb, Grey };
    // Whether profile is an ICC profile (whole header with the 'acsp' signature, a declared size
    // of at least the header and at most the bytes there are) for data: an 'RGB ' profile for RGB
    // data, a 'GRAY' one for grey data. A profile of another colour space would tell readers the
    // wrong colours.
    static bool isProfileFor(const QByteArray& profile, Data data);
};

} // namespace platform
