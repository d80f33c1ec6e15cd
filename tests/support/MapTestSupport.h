#pragma once

// Shared by the map tests: the tile server's template in PIKSELORA_TILE_URL for the test's
// lifetime, and colour counts on grabbed frames.
#include "platform/location/TileSources.h"
#include "support/LoopbackTileServer.h"
#include "support/NetworkGuard.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace maptest {

// Sets PIKSELORA_TILE_URL while alive and puts the old value back afterwards.
class TileUrlOverride {
public:
    explicit TileUrlOverride(const QString& urlTemplate)
        : had_(qEnvironmentVariableIsSet(platform::TileSources::kEnvironmentVariable)),
          old_(qgetenv(platform::TileSources::kEnvironmentVariable))
    {
        qputenv(platform::TileSources::kEnvironmentVariable, urlTemplate.toUtf8());
    }
    ~TileUrlOverride()
    {
        if (had_) qputenv(platform::TileSources::kEnvironmentVariable, old_);
        else qunsetenv(platform::TileSources::kEnvironmentVariable);
    }

private:
    bool had_;
    QByteArray old_;
};

inline bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The share of the frame's pixels (every fourth in each direction) that have the colour.
inline double share(const QImage& frame, const QColor& colour)
{
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    int hits = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            ++all;
            hits += near(image.pixelColor(x, y), colour) ? 1 : 0;
        }
    }
    return all ? double(hits) / all : 0.0;
}

inline double share(QWidget* widget, const QColor& colour)
{
    return share(widget->grab().toImage(), colour);
}

} // namespace maptest
