/*
 * Chooses the tile source for each of the three map types and derives a cache folder name from
 * them. current() reads the environment variable on every call. A blank value falls back to the
 * OpenStreetMap defaults. forType picks the slot, isValid requires all three sources to be valid,
 * and cacheKey fingerprints the templates.
 */
#include "platform/location/TileSources.h"

#include <QCryptographicHash>

#include <utility>

namespace platform {

namespace {
TileSource openStreetMapStandard()
{
    return TileSource(QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"), QStringLiteral("png"),
                      QStringLiteral("<a href='https://www.openstreetmap.org/copyright'>OpenStreetMap</a>"),
                      QStringLiteral("<a href='https://www.openstreetmap.org/copyright'>OpenStreetMap</a> contributors"),
                      19);
}
} // namespace

TileSources::TileSources(TileSource standard, TileSource satellite, TileSource hybrid)
    : standard_(std::move(standard)), satellite_(std::move(satellite)), hybrid_(std::move(hybrid))
{
}

TileSources TileSources::current()
{
    // The value is trimmed, so a variable holding only spaces counts as unset.
    const QString fromEnvironment = qEnvironmentVariable(kEnvironmentVariable).trimmed();
    // The template is not checked here; a bad one gives a set whose isValid() is false.
    if (!fromEnvironment.isEmpty()) return everyTypeFrom(fromEnvironment);
    return defaults();
}

TileSources TileSources::defaults()
{
    const TileSource osm = openStreetMapStandard();
    return TileSources(osm, osm, osm);
}

TileSources TileSources::everyTypeFrom(const QString& urlTemplate)
{
    const TileSource source = TileSource::fromTemplate(urlTemplate);
    return TileSources(source, source, source);
}

const TileSource& TileSources::forType(MapType type) const
{
    switch (type) {
    case MapType::Satellite: return satellite_;
    case MapType::Hybrid: return hybrid_;
    // Standard, and any value outside the enumeration, fall through to the standard source.
    case MapType::Standard: break;
    }
    return standard_;
}

bool TileSources::isValid() const
{
    return standard_.isValid() && satellite_.isValid() && hybrid_.isValid();
}

QString TileSources::cacheKey() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Only the templates are hashed, in a fixed order, so sources that differ only in format or
    // attribution share a cache folder.
    for (const TileSource* s : {&standard_, &satellite_, &hybrid_}) {
        hash.addData(s->urlTemplate().toUtf8());
        // The newline separates templates, so "ab"+"c" and "a"+"bc" hash differently.
        hash.addData("\n", 1);
    }
    // The result is "tiles-" followed by the first 16 lowercase hex digits (64 bits) of the SHA-1.
    return QStringLiteral("tiles-") + QString::fromLatin1(hash.result().toHex().left(16));
}

} // namespace platform
