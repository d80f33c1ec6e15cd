#pragma once

#include "platform/imaging/PropertyDictionary.h"

#include <memory>

namespace Exiv2 {
class IptcData;
}

namespace platform {

// The image reader's "{IPTC}" group from exiv2's IPTC data: the application record's datasets
// under the reader's names ("ObjectName", "Caption/Abstract", "Byline", "Keywords",
// "Province/State", "Country/PrimaryLocationName", "CopyrightNotice", ...). Datasets that may
// repeat (keywords, by-lines, supplemental categories) are arrays of texts; dates and times keep
// their stored digits. Each entry records its exiv2 key.
class IptcProperties {
public:
    // Null when the data has no dataset the reader lists.
    static std::shared_ptr<PropertyDictionary> build(const Exiv2::IptcData& data);
};

} // namespace platform
