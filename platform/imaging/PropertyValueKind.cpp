/*
 * Sorts a dictionary value into a PropertyValueKind. It checks the nested-group pointer type
 * first, then maps the variant's built-in type.
 */
#include "platform/imaging/PropertyValueKind.h"

#include "platform/imaging/PropertyDictionary.h"

namespace platform {

PropertyValueKind PropertyValue::kindOf(const QVariant& value)
{
    if (!value.isValid()) return PropertyValueKind::Missing;
    // A group is a user type, so it is caught before the switch; a held null pointer counts as
    // Missing.
    if (value.userType() == qMetaTypeId<PropertyDictionaryPtr>())
        return value.value<PropertyDictionaryPtr>() ? PropertyValueKind::Dictionary : PropertyValueKind::Missing;
    switch (static_cast<int>(value.type())) {
    case QMetaType::Bool: return PropertyValueKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return PropertyValueKind::Number;
    case QMetaType::QString: return PropertyValueKind::Text;
    case QMetaType::QByteArray: return PropertyValueKind::Bytes;
    case QMetaType::QVariantList:
    // A QStringList counts as an array, the same as a QVariantList.
    case QMetaType::QStringList: return PropertyValueKind::Array;
    default: return PropertyValueKind::Other;
    }
}

} // namespace platform
