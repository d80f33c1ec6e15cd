#pragma once

#include <QVariant>

namespace platform {

// What kind of value an entry of a property dictionary holds, so that a reader of the
// dictionaries (flattening into a list, writing back) never takes a nested group or an array for
// an empty text.
enum class PropertyValueKind {
    Missing,     // no value (an invalid QVariant, or a null group)
    Number,      // a whole or real number (qlonglong, int, double, ...)
    Boolean,     // true or false
    Text,        // QString
    Bytes,       // raw bytes (QByteArray): undefined tags, blocks
    Array,       // QVariantList (or QStringList) of values
    Dictionary,  // a nested group (PropertyDictionaryPtr)
    Other        // any other type; no reader of the dictionaries makes one
};

class PropertyValue {
public:
    static PropertyValueKind kindOf(const QVariant& value);
};

} // namespace platform
