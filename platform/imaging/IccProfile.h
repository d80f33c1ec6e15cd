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
};

} // namespace platform
