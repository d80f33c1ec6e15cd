#include "platform/imaging/IptcProperties.h"

#include "platform/imaging/MetadataText.h"

#include <QHash>
#include <QVariantList>

#include <exiv2/exiv2.hpp>

namespace platform {

namespace {

// exiv2's dataset names of the application record and the reader's keys for them.
const QHash<QString, QString>& readerKeys()
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("ObjectType"), QStringLiteral("ObjectTypeReference")},
        {QStringLiteral("ObjectAttribute"), QStringLiteral("ObjectAttributeReference")},
        {QStringLiteral("ObjectName"), QStringLiteral("ObjectName")},
        {QStringLiteral("EditStatus"), QStringLiteral("EditStatus")},
        {QStringLiteral("EditorialUpdate"), QStringLiteral("EditorialUpdate")},
        {QStringLiteral("Urgency"), QStringLiteral("Urgency")},
        {QStringLiteral("Subject"), QStringLiteral("SubjectReference")},
        {QStringLiteral("Category"), QStringLiteral("Category")},
        {QStringLiteral("SuppCategory"), QStringLiteral("SupplementalCategory")},
        {QStringLiteral("FixtureId"), QStringLiteral("FixtureIdentifier")},
        {QStringLiteral("Keywords"), QStringLiteral("Keywords")},
        {QStringLiteral("LocationCode"), QStringLiteral("ContentLocationCode")},
        {QStringLiteral("LocationName"), QStringLiteral("ContentLocationName")},
        {QStringLiteral("ReleaseDate"), QStringLiteral("ReleaseDate")},
        {QStringLiteral("ReleaseTime"), QStringLiteral("ReleaseTime")},
        {QStringLiteral("ExpirationDate"), QStringLiteral("ExpirationDate")},
        {QStringLiteral("ExpirationTime"), QStringLiteral("ExpirationTime")},
        {QStringLiteral("SpecialInstructions"), QStringLiteral("SpecialInstructions")},
        {QStringLiteral("ActionAdvised"), QStringLiteral("ActionAdvised")},
        {QStringLiteral("ReferenceService"), QStringLiteral("ReferenceService")},
        {QStringLiteral("ReferenceDate"), QStringLiteral("ReferenceDate")},
        {QStringLiteral("ReferenceNumber"), QStringLiteral("ReferenceNumber")},
        {QStringLiteral("DateCreated"), QStringLiteral("DateCreated")},
        {QStringLiteral("TimeCreated"), QStringLiteral("TimeCreated")},
        {QStringLiteral("DigitizationDate"), QStringLiteral("DigitalCreationDate")},
        {QStringLiteral("DigitizationTime"), QStringLiteral("DigitalCreationTime")},
        {QStringLiteral("Program"), QStringLiteral("OriginatingProgram")},
        {QStringLiteral("ProgramVersion"), QStringLiteral("ProgramVersion")},
        {QStringLiteral("ObjectCycle"), QStringLiteral("ObjectCycle")},
        {QStringLiteral("Byline"), QStringLiteral("Byline")},
        {QStringLiteral("BylineTitle"), QStringLiteral("BylineTitle")},
        {QStringLiteral("City"), QStringLiteral("City")},
        {QStringLiteral("SubLocation"), QStringLiteral("SubLocation")},
        {QStringLiteral("ProvinceState"), QStringLiteral("Province/State")},
        {QStringLiteral("CountryCode"), QStringLiteral("Country/PrimaryLocationCode")},
        {QStringLiteral("CountryName"), QStringLiteral("Country/PrimaryLocationName")},
        {QStringLiteral("TransmissionReference"), QStringLiteral("OriginalTransmissionReference")},
        {QStringLiteral("Headline"), QStringLiteral("Headline")},
        {QStringLiteral("Credit"), QStringLiteral("Credit")},
        {QStringLiteral("Source"), QStringLiteral("Source")},
        {QStringLiteral("Copyright"), QStringLiteral("CopyrightNotice")},
        {QStringLiteral("Contact"), QStringLiteral("Contact")},
        {QStringLiteral("Caption"), QStringLiteral("Caption/Abstract")},
        {QStringLiteral("Writer"), QStringLiteral("Writer/Editor")},
        {QStringLiteral("ImageType"), QStringLiteral("ImageType")},
        {QStringLiteral("ImageOrientation"), QStringLiteral("ImageOrientation")},
        {QStringLiteral("Language"), QStringLiteral("LanguageIdentifier")},
    };
    return keys;
}

bool declaresUtf8(const Exiv2::IptcData& data)
{
    const auto charset = data.findKey(Exiv2::IptcKey("Iptc.Envelope.CharacterSet"));
    return charset != data.end() && charset->toString() == "\x1b%G";
}

QString datasetText(const Exiv2::Iptcdatum& datum, bool utf8)
{
    // Dates and times as their stored digits ("20020916"), not exiv2's rewriting of them.
    std::string raw(static_cast<size_t>(datum.size()), '\0');
    if (!raw.empty()) datum.copy(reinterpret_cast<Exiv2::byte*>(&raw[0]), Exiv2::bigEndian);
    if (datum.typeId() != Exiv2::string && datum.typeId() != Exiv2::date && datum.typeId() != Exiv2::time)
        return QString::fromStdString(datum.toString());
    if (utf8) return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
    return MetadataText::decode(raw);
}

} // namespace

std::shared_ptr<PropertyDictionary> IptcProperties::build(const Exiv2::IptcData& data)
{
    std::shared_ptr<PropertyDictionary> group;
    const bool utf8 = declaresUtf8(data);
    for (const Exiv2::Iptcdatum& datum : data) {
        if (datum.record() != Exiv2::IptcDataSets::application2) continue;
        const QString key = readerKeys().value(QString::fromStdString(datum.tagName()));
        if (key.isEmpty()) continue;
        if (!group) group = std::make_shared<PropertyDictionary>();
        const QString text = datasetText(datum, utf8);
        if (Exiv2::IptcDataSets::dataSetRepeatable(datum.tag(), datum.record())) {
            QVariantList list = group->values.value(key).toList();
            list << text;
            group->values.insert(key, list);
        } else if (!group->values.contains(key)) {
            group->values.insert(key, text);
        }
        group->exivKeys.insert(key, QString::fromStdString(datum.key()));
    }
    return group;
}

} // namespace platform
