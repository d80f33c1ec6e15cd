// Saving a crop: a 5400 x 3600 crop of a 24-megapixel photograph (bench/PhotographScene.h, the
// entropy of a camera photograph) written through the canvas's own routines, side by side with
// vips, ImageMagick and GraphicsMagick doing the same job (decode, crop, encode) in the same run,
// each at the same settings as ours:
//   JPEG (from a q92 JPEG): quality 100, full-resolution colour (4:4:4), no Huffman optimisation;
//   PNG (from an RGB PNG): zlib level 6, the adaptive row filters (libpng's choice, every filter);
//   TIFF (from the JPEG): deflate at zlib level 1 with the horizontal predictor. vips takes no
//     deflate level (its "level" is zstd's), so TIFF is compared with ImageMagick and
//     GraphicsMagick, which take both.
// The file sizes are printed beside the times, as a check that the settings match. Our figure is
// measured in a running process (import with the whole decode, crop build, write; no paint); the
// tools' figures are whole processes, their start-up included (a few tens of milliseconds).
//
// The save's memory is the heap's peak while it runs: the most bytes malloc had handed out beyond
// those already held when the save began (this program counts every malloc and free itself).
//
// Run: bench_crop_save [runs]   (QT_QPA_PLATFORM=offscreen is set when unset). Pin it with taskset
// to compare processor counts (taskset -c 2-5 build/bench/bench_crop_save 5); the tools it starts
// inherit the pinning. The load average is printed with each format.
#include "BenchTiming.h"
#include "PhotographScene.h"

#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "window/CropSaver.h"
#include "platform/shell/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QThread>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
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

struct Timing {
    double whole = 0;  // import + crop build + write
    double save = 0;   // crop build + write of an imported picture
    double heapMb = 0; // the heap's peak during the save, beyond what was in use before it (MB)
};

// The canvas in a 760 x 480 host: 6000 x 4000 is drawn 720 x 480, so the canvas rectangle
// (36, 24)-(684, 456) is the crop 5400 x 3600 from (300, 200).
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
    canvas->setCropCorners(36, 24, 684, 456);
    saver.TeeRajattuKuva();
    writer(&saver);
    Timing t;
    t.save = millisecondsSince(saveStart);
    t.whole = millisecondsSince(start);
    t.heapMb = static_cast<double>(heapPeak.load() - heapBefore) / 1e6;
    platform::FileDialogs::setAnswerer(nullptr);
    if (saver.RajattuKuva().size() != QSize(5400, 3600) || !QFileInfo(target).isFile()) t.whole = t.save = -1.0;
    return t;
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// ImageMagick's own command (Debian names it convert-im6.q16; a "convert" earlier on the path may be
// another program).
QString imageMagick()
{
    for (const QString& name : {QStringLiteral("convert-im6.q16"), QStringLiteral("magick")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return QStandardPaths::findExecutable(QStringLiteral("convert"), {QStringLiteral("/usr/bin")});
}

struct Tool {
    Tool(QString n, QString p, QStringList a, QString o)
        : name(std::move(n)), program(std::move(p)), arguments(std::move(a)), output(std::move(o))
    {
    }
    QString name, program;
    QStringList arguments;
    QString output;
    std::vector<double> times;
};

double med(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

double megabytes(const QString& path)
{
    return QFileInfo(path).size() / 1e6;
}

// One format's rounds: ours and each tool, interleaved; then the table.
void compare(const char* title, int runs, const QString& source, const QString& ours,
             const std::function<void(CropSaver*)>& writer, std::vector<Tool> tools)
{
    tools.erase(std::remove_if(tools.begin(), tools.end(), [](const Tool& t) { return t.program.isEmpty(); }), tools.end());
    const double loadBefore = loadAverage();
    std::vector<double> whole, save, heap;
    for (int i = 0; i < runs; ++i) {
        const Timing t = canvasCrop(source, ours, writer);
        whole.push_back(t.whole);
        save.push_back(t.save);
        heap.push_back(t.heapMb);
        for (Tool& tool : tools) tool.times.push_back(runProcess(tool.program, tool.arguments));
    }
    std::printf("\n%s (load %.1f -> %.1f; min / median of %d runs)\n", title, loadBefore, loadAverage(), runs);
    std::printf("  %-34s %8.1f / %8.1f ms  %6.1f MB  (save alone %.1f ms, heap peak of the save %.1f MB)\n",
                "Pikselora (in process)", minimum(whole), med(whole), megabytes(ours), minimum(save), med(heap));
    for (const Tool& tool : tools)
        std::printf("  %-34s %8.1f / %8.1f ms  %6.1f MB   ours / it: %.2f / %.2f\n", qPrintable(tool.name),
                    minimum(tool.times), med(tool.times), megabytes(tool.output), minimum(whole) / minimum(tool.times),
                    med(whole) / med(tool.times));
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo-24mp.jpg"));
    const QString png = dir.filePath(QStringLiteral("photo-24mp.png"));
    {
        const QImage scene = bench::photographScene(6000, 4000, false);
        QImageWriter jpegWriter(jpeg, QByteArrayLiteral("jpeg"));
        jpegWriter.setQuality(92);
        QImageWriter pngWriter(png, QByteArrayLiteral("png"));
        if (!jpegWriter.write(scene) || !pngWriter.write(scene.convertToFormat(QImage::Format_RGB888))) {
            std::fprintf(stderr, "could not write the test pictures\n");
            return 1;
        }
    }
    std::printf("sources: 24-MP photograph 6000 x 4000, q92 JPEG %.1f MB, RGB PNG %.1f MB; crop 5400 x 3600 from (300, 200)\n",
                megabytes(jpeg), megabytes(png));
    std::printf("processors: %d\n", QThread::idealThreadCount());

    const QString crop = QStringLiteral("5400x3600+300+200");
    const QStringList vipsCrop = {QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("5400"), QStringLiteral("3600")};
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    const QString magick = imageMagick();
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    auto out = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    compare("JPEG quality 100, 4:4:4, no Huffman optimisation", runs, jpeg, out("ours.jpg"),
            [](CropSaver* s) { s->ExportRajattuKuva(); },
            {{QStringLiteral("vips [Q=100]"), vips,
              QStringList{QStringLiteral("crop"), jpeg, out("vips.jpg") + QStringLiteral("[Q=100,optimize-coding=false,subsample-mode=off]")} + vipsCrop,
              out("vips.jpg")},
             {QStringLiteral("ImageMagick -quality 100 1x1"), magick,
              {jpeg, QStringLiteral("-crop"), crop, QStringLiteral("-quality"), QStringLiteral("100"), QStringLiteral("-sampling-factor"),
               QStringLiteral("1x1"), out("im.jpg")},
              out("im.jpg")},
             {QStringLiteral("gm -quality 100 1x1"), gm,
              {QStringLiteral("convert"), jpeg, QStringLiteral("-crop"), crop, QStringLiteral("-quality"), QStringLiteral("100"),
               QStringLiteral("-sampling-factor"), QStringLiteral("1x1"), out("gm.jpg")},
              out("gm.jpg")}});

    // (ImageMagick's PNG quality: tens digit the zlib level, ones digit the filter, 5 adaptive.)
    compare("PNG zlib level 6, adaptive filters", runs, png, out("ours.png"), [](CropSaver* s) { s->ExportRajattuKuva(); },
            {{QStringLiteral("vips [compression=6,filter=all]"), vips,
              QStringList{QStringLiteral("crop"), png, out("vips.png") + QStringLiteral("[compression=6,filter=all]")} + vipsCrop,
              out("vips.png")},
             {QStringLiteral("ImageMagick -quality 65"), magick,
              {png, QStringLiteral("-crop"), crop, QStringLiteral("-quality"), QStringLiteral("65"), out("im.png")}, out("im.png")}});

    // (GraphicsMagick and ImageMagick take the deflate level from -quality divided by ten.)
    compare("TIFF deflate level 1, horizontal predictor (from the JPEG)", runs, jpeg, out("ours.tif"),
            [](CropSaver* s) { s->TallennaTiffKuva(); },
            {{QStringLiteral("ImageMagick Zip -quality 10 pred 2"), magick,
              {jpeg, QStringLiteral("-crop"), crop, QStringLiteral("-compress"), QStringLiteral("Zip"), QStringLiteral("-quality"),
               QStringLiteral("10"), QStringLiteral("-define"), QStringLiteral("tiff:predictor=2"), out("im.tif")},
              out("im.tif")},
             {QStringLiteral("gm Zip -quality 10 pred 2"), gm,
              {QStringLiteral("convert"), jpeg, QStringLiteral("-crop"), crop, QStringLiteral("-compress"), QStringLiteral("Zip"),
               QStringLiteral("-quality"), QStringLiteral("10"), QStringLiteral("-define"), QStringLiteral("tiff:predictor=2"),
               out("gm.tif")},
              out("gm.tif")}});
    std::printf("\nours / it: Pikselora's time divided by the tool's (below 1: Pikselora is faster).\n");
    return 0;
}
