// Opening a large picture in a canvas of a running process: import plus the first paint of a
// 24-megapixel JPEG (painted from the picture reduced while decoding), the time until the whole
// picture is held as well, and the platform decode of the whole picture alone; then the peak memory
// of importing and painting a 100-megapixel RGB TIFF against the size of the decoded picture.
// Start-up is not in these figures: exec to the picture on screen, against other viewers doing
// the same, is bench_launch. (djpeg, streaming rows to /dev/null without holding a picture, is
// not comparable work and is no longer measured here; bench_decode times it as a process.)
//
// Run: bench_open_paint [runs]   (QT_QPA_PLATFORM=offscreen is set when unset)
#include "BenchTiming.h"
#include "StripTiff.h"

#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/JpegExporter.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using bench::Clock;
using bench::millisecondsSince;

// A photograph-like scene: sky gradient, hills, textured ground, a few objects with hard edges
// and sensor noise, so that the JPEG has the entropy of a real photo.
QRgb scenePixel(int x, int y, int width, int height, std::minstd_rand& noise)
{
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    const double horizon = 0.45 + 0.08 * std::sin(u * 9.0) + 0.03 * std::sin(u * 37.0 + 1.3);
    double r, g, b;
    if (v < horizon) {
        const double t = v / horizon;
        r = 90 + 120 * t;
        g = 140 + 90 * t;
        b = 230 - 20 * t;
        const double cloud = std::sin(u * 23.0 + std::sin(v * 17.0) * 2.0) * std::sin(v * 31.0 + u * 5.0);
        if (cloud > 0.55) {
            r += 60 * (cloud - 0.55) * 2;
            g += 60 * (cloud - 0.55) * 2;
            b += 30 * (cloud - 0.55) * 2;
        }
    } else {
        const double t = (v - horizon) / (1.0 - horizon);
        const double grass = std::sin(x * 0.9) * std::cos(y * 1.3) * 12.0 + std::sin(x * 0.05 + y * 0.07) * 20.0;
        r = 60 + 50 * t + grass;
        g = 110 + 40 * t + grass;
        b = 40 + 20 * t + grass * 0.5;
    }
    // Hard-edged objects.
    const int cell = width / 12;
    if (((x / cell) + (y / cell)) % 7 == 0 && (x % cell) > cell / 5 && (y % cell) > cell / 4) {
        r = 200 - (x % 97);
        g = 60 + (y % 53);
        b = 50 + ((x ^ y) % 41);
    }
    std::normal_distribution<double> grain(0.0, 4.0);
    auto clamp = [](double c) { return static_cast<int>(std::clamp(c, 0.0, 255.0)); };
    return qRgb(clamp(r + grain(noise)), clamp(g + grain(noise)), clamp(b + grain(noise)));
}

bool writeSceneJpeg(const QString& path, int width, int height, int quality)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::minstd_rand noise(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = scenePixel(x, y, width, height, noise);
    }
    platform::JpegExporter exporter;
    exporter.file = path;
    exporter.quality = quality;
    exporter.horizontalResolution = 300;
    exporter.verticalResolution = 300;
    exporter.picture = picture;
    return exporter.exportFile();
}

// An 8-bit RGB TIFF written strip by strip, so that the whole picture is never in memory here.
bool writeSceneTiff(const QString& path, int width, int height)
{
    std::minstd_rand noise(11);
    return bench::writeStripTiff(path, width, height, [&noise, width, height](int y, unsigned char* p) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = scenePixel(x, y, width, height, noise);
            *p++ = static_cast<unsigned char>(qRed(c));
            *p++ = static_cast<unsigned char>(qGreen(c));
            *p++ = static_cast<unsigned char>(qBlue(c));
        }
    });
}

// Import and first paint in a 760 x 480 host, as a new image window does it.
double openAndPaint(const QString& path, bool sharpen, double* whole = nullptr)
{
    ImageDocument document; // outlives the canvas
    QWidget host;
    host.resize(760, 480);
    auto* canvas = new KuvaMittaKangas(&document, &host);
    canvas->setGeometry(0, 0, 760, 480);
    canvas->Event_Open();
    const Clock::time_point start = Clock::now();
    canvas->TuoKuva(path);
    canvas->setTeravoitetaanKuva(sharpen);
    const QPixmap shot = host.grab();
    const double ms = millisecondsSince(start);
    if (whole) {
        (void)canvas->document()->wholePicture();
        *whole = millisecondsSince(start);
    }
    if (canvas->Kuva().isNull() || shot.isNull()) return -1.0;
    return ms;
}

long peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Child mode: only the platform decode of one file, then the peak resident size.
int decodeChild(const QString& path)
{
    const QImage picture = platform::ImageDecoder::decode(path).picture;
    if (picture.isNull()) return 2;
    std::printf("VmHWM_kB=%ld decoded_kB=%ld\n", peakResidentKilobytes(), static_cast<long>(picture.sizeInBytes() / 1024));
    return 0;
}

// Child mode: import and paint one file (or nothing), then report the peak resident size.
int memoryChild(const QString& path)
{
    ImageDocument document; // outlives the canvas
    QWidget host;
    host.resize(760, 480);
    auto* canvas = new KuvaMittaKangas(&document, &host);
    canvas->setGeometry(0, 0, 760, 480);
    canvas->Event_Open();
    host.grab();
    long decoded = 0;
    if (!path.isEmpty()) {
        canvas->TuoKuva(path);
        canvas->setTeravoitetaanKuva(true);
        host.grab();
        if (canvas->Kuva().isNull()) return 2;
        decoded = static_cast<long>(canvas->Kuva().sizeInBytes() / 1024);
    }
    std::printf("VmHWM_kB=%ld decoded_kB=%ld\n", peakResidentKilobytes(), decoded);
    return 0;
}

QPair<long, long> runMemoryChild(const QString& self, const QString& path, const QString& mode = QStringLiteral("--memory-child"))
{
    QProcess child;
    child.start(self, {mode, path});
    child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    long hwm = -1, decoded = -1;
    std::sscanf(out.constData(), "VmHWM_kB=%ld decoded_kB=%ld", &hwm, &decoded);
    return {hwm, decoded};
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args.at(1) == QLatin1String("--memory-child")) return memoryChild(args.value(2));
    if (args.size() >= 2 && args.at(1) == QLatin1String("--decode-child")) return decodeChild(args.value(2));
    const int runs = args.size() >= 2 ? std::max(1, args.at(1).toInt()) : 5;

    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("scene-24mp.jpg"));
    Clock::time_point start = Clock::now();
    if (!writeSceneJpeg(jpeg, 6000, 4000, 90)) {
        std::fprintf(stderr, "could not write the test JPEG\n");
        return 1;
    }
    std::printf("24 MP JPEG 6000x4000 q90: %.1f MB (made in %.0f ms)\n", QFileInfo(jpeg).size() / 1e6,
                millisecondsSince(start));

    std::vector<double> wholeHeld, canvas, plain, decodeOnly;
    for (int i = 0; i < runs; ++i) {
        double whole = -1;
        canvas.push_back(openAndPaint(jpeg, true, &whole));
        wholeHeld.push_back(whole);
        plain.push_back(openAndPaint(jpeg, false));
        const Clock::time_point d = Clock::now();
        const QImage decoded = platform::ImageDecoder::decode(jpeg).picture;
        decodeOnly.push_back(decoded.isNull() ? -1.0 : millisecondsSince(d));
    }
    const double wholeMin = *std::min_element(wholeHeld.begin(), wholeHeld.end());
    const double canvasMin = *std::min_element(canvas.begin(), canvas.end());
    const double decodeMin = *std::min_element(decodeOnly.begin(), decodeOnly.end());
    const double plainMin = *std::min_element(plain.begin(), plain.end());
    std::printf("canvas import + first (sharpened) paint, %d runs: min %.1f ms\n", runs, canvasMin);
    std::printf("  the same without sharpening:                  min %.1f ms\n", plainMin);
    std::printf("  until the whole picture is held as well:      min %.1f ms\n", wholeMin);
    std::printf("  the platform decode of the whole picture:     min %.1f ms\n", decodeMin);

    const QString tiff = dir.filePath(QStringLiteral("scene-100mp.tif"));
    start = Clock::now();
    if (!writeSceneTiff(tiff, 10000, 10000)) {
        std::fprintf(stderr, "could not write the test TIFF\n");
        return 1;
    }
    std::printf("\n100 MP RGB TIFF 10000x10000: %.1f MB (made in %.0f ms)\n", QFileInfo(tiff).size() / 1e6,
                millisecondsSince(start));
    const QString self = QCoreApplication::applicationFilePath();
    const QPair<long, long> baseline = runMemoryChild(self, QString());
    const QPair<long, long> loaded = runMemoryChild(self, tiff);
    const QPair<long, long> decodedAlone = runMemoryChild(self, tiff, QStringLiteral("--decode-child"));
    if (loaded.first <= 0 || loaded.second <= 0) {
        std::fprintf(stderr, "the memory child failed\n");
        return 1;
    }
    std::printf("peak resident, empty canvas:            %.1f MB\n", baseline.first / 1024.0);
    std::printf("peak resident, import + first paint:    %.1f MB\n", loaded.first / 1024.0);
    std::printf("peak resident, the platform decode alone: %.1f MB\n", decodedAlone.first / 1024.0);
    std::printf("decoded picture:                        %.1f MB\n", loaded.second / 1024.0);
    std::printf("peak / decoded: %.2f (target < 3); above the empty canvas: %.2f\n",
                static_cast<double>(loaded.first) / loaded.second,
                static_cast<double>(loaded.first - baseline.first) / loaded.second);
    return 0;
}
