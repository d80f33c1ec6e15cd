#pragma once

#include "info/EfixLuokka.h"
#include "platform/imaging/PropertyDictionary.h"

#include <QList>
#include <QString>

// Turns the image source's property dictionaries into the information list's flat metadata
// items: one item for every value that is not itself a dictionary, grouped by the key of the
// dictionary that directly holds it ("Image" for an image's top level), depth first in the
// dictionaries' key order, image 0 before image 1. Arrays become one item whose value is the
// texts of their non-dictionary elements joined with "  |  ". Raw bytes stay raw (the list leaves
// them out). No window: the information window owns one and reads its items.
class MetadataFlattener {
public:
    // The warning the summary strip shows when a value could not be listed.
    static const QString kTypeMismatchWarning;  // "The efix info may be partly corrupted!"

    // Reads every image's dictionary of the file at path and flattens each under "Image".
    // A file that is no image the reader knows (or an empty path) adds nothing.
    void TuoTiedot(const QString& path);

    // Flattens dictionaries already read, each under "Image" (the document's dictionaries).
    void TuoKuvat(const QList<platform::PropertyDictionaryPtr>& images);

    // Flattens one dictionary under the group name parent; nested dictionaries recurse with their
    // key as the group. A value that cannot be listed (an array inside an array, raw bytes or
    // another unexpected type inside an array) stops this dictionary: the rest of its keys are
    // skipped, the items so far stay, and the warning is set.
    void SijoitaEfixTieto(const QString& parent, const platform::PropertyDictionaryPtr& properties);

    // The items in collection order; only ever appended to.
    QList<EfixLuokka> EfixTiedot;
    // The dictionary of the image being (or last) flattened.
    platform::PropertyDictionaryPtr TietovarastoImage;
    // Empty, or kTypeMismatchWarning once a value could not be listed.
    QString TypeMismatchExceptionVaroitus;
};
