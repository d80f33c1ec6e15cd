/*
 * Builds the "{IPTC}" property group from an IIM block: the block is parsed into datasets, the
 * envelope decides whether texts are UTF-8, and each application-record dataset whose exiv2 name
 * appears in the key table becomes an entry in the dictionary's values, with its exiv2 key
 * recorded alongside. The dictionary is created only on the first dataset that maps to a key, so a
 * block with none yields null.
 */
#include "platform/imaging/IptcProperties.h"

#include "platform/imaging/IimDatasets.h"
#include "platform/imaging/MetadataText.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <exiv2/exiv2.hpp>

namespace platform {

namespace {

// exiv2's dataset names of the application record and the reader's keys for them.
const QHash<QString, QString>& readerKeys()
{
    // A static local, so the table is built once on first use; a dataset whose exiv2 name is
    // missing here is skipped by build.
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

// The envelope's coded character set says UTF-8 (ESC % G).
bool declaresUtf8(const QList<IimDatasets::Dataset>& datasets)
{
    // Only the first envelope dataset 90 counts; if it holds anything but ESC % G, or there is
    // none, texts are not taken as UTF-8.
    for (const IimDatasets::Dataset& dataset : datasets)
        if (dataset.record == Exiv2::IptcDataSets::envelope && dataset.number == 90)
            return dataset.value == QByteArray("\x1b%G");
    return false;
}

QString datasetText(const IimDatasets::Dataset& dataset, bool utf8)
{
    const uint16_t number = static_cast<uint16_t>(dataset.number);
    const uint16_t record = static_cast<uint16_t>(dataset.record);
    // exiv2's dataset table decides whether the value is a binary count rather than stored text.
    if (Exiv2::IptcDataSets::dataSetType(number, record) == Exiv2::unsignedShort) {
        // A binary number (big-endian 16 bits) rather than digits.
        QStringList numbers;
        // Bytes are taken in big-endian pairs and an odd trailing byte is dropped; e.g. 00 01 01
        // 00 gives "1 256".
        for (int i = 0; i + 1 < dataset.value.size(); i += 2)
            numbers << QString::number((static_cast<uchar>(dataset.value[i]) << 8) | static_cast<uchar>(dataset.value[i + 1]));
        return numbers.join(QLatin1Char(' '));
    }
    if (utf8) return QString::fromUtf8(dataset.value);
    // Without the UTF-8 declaration the bytes go to MetadataText::decode to pick their encoding.
    return MetadataText::decode(dataset.value);
}

} // namespace

std::shared_ptr<PropertyDictionary> IptcProperties::build(const QByteArray& block)
{
    QList<IimDatasets::Dataset> datasets;
    // A damaged block still lists the datasets before the damage.
    IimDatasets::parse(block, &datasets);
    std::shared_ptr<PropertyDictionary> group;
    const bool utf8 = declaresUtf8(datasets);
    for (const IimDatasets::Dataset& dataset : datasets) {
        // Envelope datasets serve only the character-set test; only the application record becomes
        // properties.
        if (dataset.record != Exiv2::IptcDataSets::application2) continue;
        const uint16_t number = static_cast<uint16_t>(dataset.number);
        const uint16_t record = static_cast<uint16_t>(dataset.record);
        // A dataset exiv2 cannot name, or whose name the table lacks, gives an empty key and is
        // dropped below.
        const QString key = readerKeys().value(QString::fromStdString(Exiv2::IptcDataSets::dataSetName(number, record)));
        if (key.isEmpty()) continue;
        // Created lazily so that the result stays null when no dataset maps to a reader key.
        if (!group) group = std::make_shared<PropertyDictionary>();
        const QString text = datasetText(dataset, utf8);
        if (Exiv2::IptcDataSets::dataSetRepeatable(number, record)) {
            // An absent key gives an invalid QVariant whose toList() is empty, so the first
            // occurrence starts the array and later ones append in file order.
            QVariantList list = group->values.value(key).toList();
            list << text;
            group->values.insert(key, list);
        } else if (!group->values.contains(key)) {
            group->values.insert(key, text);
        }
        // Rewritten on every occurrence with the same exiv2 key, such as
        // "Iptc.Application2.Keywords", so repeats leave one entry.
        group->exivKeys.insert(key, QString::fromStdString(Exiv2::IptcKey(number, record).key()));
    }
    return group;
}

} // namespace platform
