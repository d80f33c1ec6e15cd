/*
 * Flattens image property dictionaries into EfixLuokka items. Each key of an image becomes an item
 * whose parent name is "Image", or, inside a nested dictionary, the key that held that dictionary.
 * TuoTiedot reads a file through MetadataReader and hands its images to TuoKuvat, which leaves the
 * last image in TietovarastoImage. An array becomes one text joined with "  |  ", with
 * dictionaries inside it skipped. An element that cannot be shown as text ends its dictionary and
 * sets the warning.
 */
#include "info/MetadataFlattener.h"

#include "platform/base/Numbers.h"
#include "platform/imaging/MetadataReader.h"
#include "platform/imaging/PropertyValueKind.h"

#include <QStringList>

#include <stdexcept>

using platform::PropertyDictionaryPtr;
using platform::PropertyValue;
using platform::PropertyValueKind;

const QString MetadataFlattener::kTypeMismatchWarning = QStringLiteral("The efix info may be partly corrupted!");

namespace {

// A value that the list cannot show as text.
struct TypeMismatch : std::runtime_error {
    TypeMismatch() : std::runtime_error("type mismatch") {}
};

// An array element as text: numbers in the framework's notation (whole numbers as plain digits,
// which the version rule of the value text relies on), texts as they are.
QString elementText(const QVariant& element)
{
    switch (PropertyValue::kindOf(element)) {
    case PropertyValueKind::Missing: return QString();
    case PropertyValueKind::Boolean: return element.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case PropertyValueKind::Number:
        if (element.type() == QVariant::Double || element.type() == static_cast<QVariant::Type>(QMetaType::Float))
            return platform::Numbers::realText(element.toDouble());
        return element.toString();
    case PropertyValueKind::Text: return element.toString();
    case PropertyValueKind::Bytes:
    case PropertyValueKind::Array:
    case PropertyValueKind::Dictionary:
    case PropertyValueKind::Other: break;
    }
    // Bytes, nested arrays and other kinds end here; dictionaries never reach this point, because
    // the caller skips them first.
    throw TypeMismatch();
}

} // namespace

void MetadataFlattener::TuoTiedot(const QString& path)
{
    if (path.isEmpty()) return;
    TuoKuvat(platform::MetadataReader::read(path).images);
}

void MetadataFlattener::TuoKuvat(const QList<PropertyDictionaryPtr>& images)
{
    for (const PropertyDictionaryPtr& image : images) {
        TietovarastoImage = image;
        SijoitaEfixTieto(QStringLiteral("Image"), image);
    }
}

void MetadataFlattener::SijoitaEfixTieto(const QString& parent, const PropertyDictionaryPtr& properties)
{
    if (!properties) return;
    try {
        for (auto it = properties->values.constBegin(); it != properties->values.constEnd(); ++it) {
            const QVariant& value = it.value();
            EfixLuokka item;
            item.IsanNimi = parent;
            item.Key = it.key();
            switch (PropertyValue::kindOf(value)) {
            // A missing value still gives an item, with an empty Value.
            case PropertyValueKind::Missing: break;
            case PropertyValueKind::Dictionary:
                // The nested dictionary gets no item of its own. Its failure is caught inside the
                // recursive call, so this loop goes on.
                SijoitaEfixTieto(it.key(), value.value<PropertyDictionaryPtr>());
                continue;
            case PropertyValueKind::Array: {
                QStringList texts;
                for (const QVariant& element : value.toList()) {
                    if (PropertyValue::kindOf(element) == PropertyValueKind::Dictionary) continue;
                    texts << elementText(element);
                }
                item.Value = texts.join(QStringLiteral("  |  "));
                break;
            }
            default: item.Value = value; break;
            }
            // When an exception ends the loop, the items appended before it are kept.
            EfixTiedot << item;
        }
    } catch (const TypeMismatch&) {
        TypeMismatchExceptionVaroitus = kTypeMismatchWarning;
    } catch (const std::exception&) {
        // Any other failure ends this dictionary silently.
    }
}
