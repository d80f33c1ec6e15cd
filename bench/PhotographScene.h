#pragma once

// A test picture with a photograph's entropy, for the benchmarks that time what a user waits for.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

// A landscape as a camera would give it after enlarging: sky, hills and ground of soft texture and
// some sharp-edged objects, under independent sensor grain in each sample (a sum of four uniform
// draws, roughly normal, of standard deviation about grainSigma). The grain is what makes a
// photograph compress as it does: at the default the 24-megapixel RGB PNG is about 45-50 MB at
// zlib's default level and its quality-92 JPEG about 8-9 MB, as a camera photograph enlarged to
// that size. With marker, a block of magenta without grain fills the far (bottom-right) corner, a
// thirty-second of the longer side square: a program has drawn the whole picture when it is on
// screen. Format_RGB32.
inline QImage photographScene(int width, int height, bool marker = true, double grainSigma = 5.0)
{
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    std::vector<int> horizon(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        horizon[static_cast<std::size_t>(x)]
            = static_cast<int>(height * (0.45 + 0.08 * std::sin(u * 9.0) + 0.02 * std::sin(u * 53.0)));
    }
    const int side = std::max(width, height) / 32;
    const int cell = std::max(1, width / 12);
    // Each uniform draw is a byte of a 64-bit hash; four of them sum to a bell of deviation 73.9
    // around 510, scaled to the grain asked for.
    const double grainScale = grainSigma / 73.9;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            if (marker && x >= width - side && y >= height - side) {
                line[x] = qRgb(255, 0, 255);
                continue;
            }
            const double u = static_cast<double>(x) / width;
            double r, g, b;
            const int top = horizon[static_cast<std::size_t>(x)];
            if (y < top) {
                const double t = static_cast<double>(y) / std::max(1, top);
                r = 90 + 100 * t + 6 * std::sin(u * 31.0 + v * 7.0);
                g = 140 + 90 * t;
                b = 230 - 20 * t;
            } else {
                const double texture = 14 * std::sin(x * 0.021 + std::sin(y * 0.013) * 3.0) * std::cos(y * 0.017)
                                       + 9 * std::sin((x + 2 * y) * 0.0041) + 5 * std::sin(x * 0.11) * std::sin(y * 0.07);
                r = 70 + texture + 30 * v;
                g = 105 + texture;
                b = 45 + texture * 0.5;
            }
            if (((x / cell) + (y / cell)) % 7 == 0 && (x % cell) > cell / 5 && (y % cell) > cell / 4) {
                r = 200 - (x % 97) * 0.6;
                g = 60 + (y % 53);
                b = 50 + ((x ^ y) % 41);
            }
            const std::uint64_t h = next(), h2 = next();
            const auto grain = [](std::uint64_t h, int shift) {
                const int sum = static_cast<int>((h >> shift) & 0xFF) + static_cast<int>((h >> (shift + 8)) & 0xFF)
                                + static_cast<int>((h >> (shift + 16)) & 0xFF) + static_cast<int>((h >> (shift + 24)) & 0xFF);
                return sum - 510;
            };
            const auto sample = [](double c) { return static_cast<int>(std::clamp(std::lround(c), 0L, 255L)); };
            // No sample of the scene comes near the marker's magenta.
            line[x] = qRgb(sample(r + grain(h, 0) * grainScale), std::max(60, sample(g + grain(h, 32) * grainScale)),
                           sample(b + grain(h2, 0) * grainScale));
        }
    }
    return picture;
}

} // namespace bench
