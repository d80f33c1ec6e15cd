// Saving a crop: the central quarter of a 24-megapixel JPEG cut out and written as TIFF and as
// JPEG through the canvas's own routines, side by side with vips and GraphicsMagick's command line
// doing the same job (decode, crop, encode) in the same run, with the same encoder settings:
// deflate TIFF at zlib level 1 (what our TIFF writer uses) and JPEG at quality 100. Our figure is
// measured in a running process (import with the whole decode, crop build, write; no paint); the
// tools' figures are whole processes, their start-up included (a few tens of milliseconds).
//
// The save's memory is the heap's peak while it runs: the most bytes malloc had handed out beyond
// those already held when the save began (this program counts every malloc and free itself).
//
// Run: bench_crop_save [runs]   (QT_QPA_PLATFORM=offscreen is set when unset)
#include "BenchTiming.h"

#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "window/CropSaver.h"
#include "platform/imaging/JpegExporter.h"
#include "platform/shell/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

// Every allocation of the process is counted: the bytes in use and their peak since a reset.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

void countHeap(long long delta)
{
    const long long now = heapInUse.fetch_add(delta) + delta;
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

void* counted(void* pointer)
{
    if (pointer) countHeap(static_cast<long long>(malloc_usable_size(pointer)));
    return pointer;
}

// The heap's peak starts again from what is in use now; returns that.
long long resetHeapPeak()
{
    const long long now = heapInUse.load();
    heapPeak.store(now);
    return now;
}

} // namespace

extern "C" {
void* malloc(size_t size)
{
    return counted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}
void* realloc(void* pointer, size_t size)
{
    const long long before = pointer ? static_cast<long long>(malloc_usable_size(pointer)) : 0;
    void* moved = __libc_realloc(pointer, size);
    if (moved) countHeap(static_cast<long long>(malloc_usable_size(moved)) - before);
    else if (size == 0) countHeap(-before);
    return moved;
}
void free(void* pointer)
{
    if (pointer) countHeap(-static_cast<long long>(malloc_usable_size(pointer)));
    __libc_free(pointer);
}
void* memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* pointer = counted(__libc_memalign(alignment, size));
    if (!pointer) return ENOMEM;
    *out = pointer;
    return 0;
}
}

namespace {

using bench::Clock;
using bench::millisecondsSince;
using bench::minimum;
using bench::runProcess;

// A photograph-like scene with sensor noise (see bench_open_paint).
bool writeSceneJpeg(const QString& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::minstd_rand noise(7);
    std::normal_distribution<double> grain(0.0, 4.0);
    auto clamp = [](double c) { return static_cast<int>(std::clamp(c, 0.0, 255.0)); };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double horizon = 0.45 + 0.08 * std::sin(u * 9.0);
            double r, g, b;
            if (v < horizon) {
                r = 90 + 120 * v / horizon;
                g = 140 + 90 * v / horizon;
                b = 230 - 20 * v / horizon;
            } else {
                const double grass = std::sin(x * 0.9) * std::cos(y * 1.3) * 12.0 + std::sin(x * 0.05 + y * 0.07) * 20.0;
                r = 60 + grass;
                g = 110 + grass;
                b = 40 + grass * 0.5;
            }
            const int cell = width / 12;
            if (((x / cell) + (y / cell)) % 7 == 0 && (x % cell) > cell / 5 && (y % cell) > cell / 4) {
                r = 200 - (x % 97);
                g = 60 + (y % 53);
                b = 50 + ((x ^ y) % 41);
            }
            line[x] = qRgb(clamp(r + grain(noise)), clamp(g + grain(noise)), clamp(b + grain(noise)));
        }
    }
    platform::JpegExporter exporter;
    exporter.file = path;
    exporter.quality = 90;
    exporter.picture = picture;
    return exporter.exportFile();
}

struct Timing {
    double whole = 0;  // import + crop build + write
    double save = 0;   // crop build + write of an imported picture
    double heapMb = 0; // the heap's peak during the save, beyond what was in use before it (MB)
};

// The canvas in a 760 x 480 host: 6000 x 4000 is drawn 720 x 480, so the canvas rectangle
// (180, 120)-(540, 360) is the picture's central quarter, 3000 x 2000 from (1500, 1000).
Timing canvasCrop(const QString& source, const QString& target, const std::function<void(CropSaver*)>& writer)
{
    QFile::remove(target);
    ImageDocument document; // outlives the canvas
    QWidget host;
    host.resize(760, 480);
    CropSaver saver(&document);
    auto* canvas = new KuvaMittaKangas(&document, &host);
    canvas->setGeometry(0, 0, 760, 480);
    canvas->Event_Open();
    platform::FileDialogs::setAnswerer([&target](const platform::FileDialogRequest&) { return target; });

    const Clock::time_point start = Clock::now();
    canvas->TuoKuva(source);
    (void)canvas->document()->wholePicture();
    const long long heapBefore = resetHeapPeak();
    const Clock::time_point saveStart = Clock::now();
    canvas->setCropCorners(180, 120, 540, 360);
    saver.TeeRajattuKuva();
    writer(&saver);
    Timing t;
    t.save = millisecondsSince(saveStart);
    t.whole = millisecondsSince(start);
    t.heapMb = static_cast<double>(heapPeak.load() - heapBefore) / 1e6;
    platform::FileDialogs::setAnswerer(nullptr);
    if (saver.RajattuKuva().size() != QSize(3000, 2000) || !QFileInfo(target).isFile()) t.whole = t.save = -1.0;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("scene-24mp.jpg"));
    if (!writeSceneJpeg(source, 6000, 4000)) {
        std::fprintf(stderr, "could not write the test JPEG\n");
        return 1;
    }
    std::printf("source: 24 MP JPEG 6000x4000 q90, %.1f MB; crop 3000x2000+1500+1000\n", QFileInfo(source).size() / 1e6);

    const QString crop = QStringLiteral("3000x2000+1500+1000");
    const QString canvasTiff = dir.filePath(QStringLiteral("canvas.tif"));
    const QString canvasJpeg = dir.filePath(QStringLiteral("canvas.jpg"));
    const QString gmTiff = dir.filePath(QStringLiteral("gm-zip1.tif"));
    const QString gmJpeg = dir.filePath(QStringLiteral("gm-q100.jpg"));
    const QString vipsTiff = dir.filePath(QStringLiteral("vips-deflate1.tif"));
    const QString vipsJpeg = dir.filePath(QStringLiteral("vips-q100.jpg"));
    const bool haveVips = !QStandardPaths::findExecutable(QStringLiteral("vips")).isEmpty();
    const QStringList vipsCrop = {QStringLiteral("1500"), QStringLiteral("1000"), QStringLiteral("3000"), QStringLiteral("2000")};

    std::vector<double> tiffWhole, tiffSave, jpegWhole, jpegSave, tiffHeap, jpegHeap, gmT, gmJ, vT, vJ;
    for (int i = 0; i < runs; ++i) {
        const Timing t = canvasCrop(source, canvasTiff, [](CropSaver* s) { s->TallennaTiffKuva(); });
        tiffWhole.push_back(t.whole);
        tiffSave.push_back(t.save);
        tiffHeap.push_back(t.heapMb);
        const Timing j = canvasCrop(source, canvasJpeg, [](CropSaver* s) { s->ExportRajattuKuva(); });
        jpegWhole.push_back(j.whole);
        jpegSave.push_back(j.save);
        jpegHeap.push_back(j.heapMb);
        // GraphicsMagick takes the zlib level from -quality divided by ten.
        gmT.push_back(runProcess(QStringLiteral("gm"), {QStringLiteral("convert"), source, QStringLiteral("-crop"), crop,
                                                        QStringLiteral("-compress"), QStringLiteral("Zip"),
                                                        QStringLiteral("-quality"), QStringLiteral("10"), gmTiff}));
        gmJ.push_back(runProcess(QStringLiteral("gm"), {QStringLiteral("convert"), source, QStringLiteral("-crop"), crop,
                                                        QStringLiteral("-quality"), QStringLiteral("100"), gmJpeg}));
        if (haveVips) {
            vT.push_back(runProcess(QStringLiteral("vips"), QStringList{QStringLiteral("crop"), source,
                                                                        vipsTiff + QStringLiteral("[compression=deflate,level=1]")} + vipsCrop));
            vJ.push_back(runProcess(QStringLiteral("vips"), QStringList{QStringLiteral("crop"), source,
                                                                        vipsJpeg + QStringLiteral("[Q=100]")} + vipsCrop));
        }
    }

    auto size = [](const QString& path) { return QFileInfo(path).size() / 1e6; };
    auto med = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };
    std::printf("(min and median of %d runs; ours = import with the whole decode + crop build + write, in a running\n"
                " process; save = crop build + write alone (its heap peak: median); gm and vips = whole processes\n"
                " doing decode, crop, encode)\n", runs);
    std::printf("deflate TIFF, zlib level 1:\n");
    std::printf("  ours %7.1f / %7.1f ms (save %6.1f ms, %5.1f MB; heap peak of the save %5.1f MB)\n", minimum(tiffWhole),
                med(tiffWhole), minimum(tiffSave), size(canvasTiff), med(tiffHeap));
    std::printf("  gm   %7.1f / %7.1f ms (%5.1f MB)\n", minimum(gmT), med(gmT), size(gmTiff));
    if (haveVips) std::printf("  vips %7.1f / %7.1f ms (%5.1f MB)\n", minimum(vT), med(vT), size(vipsTiff));
    std::printf("JPEG quality 100:\n");
    std::printf("  ours %7.1f / %7.1f ms (save %6.1f ms, %5.1f MB; heap peak of the save %5.1f MB)\n", minimum(jpegWhole),
                med(jpegWhole), minimum(jpegSave), size(canvasJpeg), med(jpegHeap));
    std::printf("  gm   %7.1f / %7.1f ms (%5.1f MB)\n", minimum(gmJ), med(gmJ), size(gmJpeg));
    if (haveVips) std::printf("  vips %7.1f / %7.1f ms (%5.1f MB)\n", minimum(vJ), med(vJ), size(vipsJpeg));
    std::printf("ratios ours / tool, min and median:\n");
    std::printf("  TIFF: gm %.2f / %.2f", minimum(tiffWhole) / minimum(gmT), med(tiffWhole) / med(gmT));
    if (haveVips) std::printf(", vips %.2f / %.2f (target <= 1.0)", minimum(tiffWhole) / minimum(vT), med(tiffWhole) / med(vT));
    std::printf("\n  JPEG: gm %.2f / %.2f", minimum(jpegWhole) / minimum(gmJ), med(jpegWhole) / med(gmJ));
    if (haveVips) std::printf(", vips %.2f / %.2f (target <= 1.2)", minimum(jpegWhole) / minimum(vJ), med(jpegWhole) / med(vJ));
    std::printf("\n");
    return 0;
}
