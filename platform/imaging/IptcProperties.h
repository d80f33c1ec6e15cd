#pragma once

#include "platform/imaging/PropertyDictionary.h"

#include <QByteArray>

#include <memory>

namespace platform {

// The image reader's "{IPTC}" group from an IPTC (IIM) block as the file stores it: the
// application record's datasets under the reader's names ("ObjectName", "Caption/Abstract",
// "Byline", "Keywords", "Province/State", "Country/PrimaryLocationName", "CopyrightNotice", ...).
// Datasets that may repeat (keywords, by-lines, supplemental categories) are arrays of texts; every
// text is its stored bytes (dates and times keep their stored digits, "132723" gains no zone), in
// UTF-8 when the envelope says so. Each entry records its exiv2 key.
class IptcProperties {
public:
    // Null when the block has no dataset the reader lists.
    static std::shared_ptr<PropertyDictionary> build(const QByteArray& block);
};

} // namespace platform
