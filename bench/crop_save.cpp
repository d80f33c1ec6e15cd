// Saving a crop: the central quarter of a 24-megapixel JPEG cut out and written as TIFF and as
// JPEG through the canvas's own routines, side by side with GraphicsMagick's command line doing
// the same job (decode, crop, encode) in the same run.
//
// Run: bench_crop_save [runs]   (QT_QPA_PLATFORM=offscreen is set when unset)
#include "BenchTiming.h"

#include "canvas/KuvaMittaKangas.h"
#include "platform/imaging/JpegExporter.h"
#include "platform/shell/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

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
};

// The canvas in a 760 x 480 host: 6000 x 4000 is drawn 720 x 480, so the canvas rectangle
// (180, 120)-(540, 360) is the picture's central quarter, 3000 x 2000 from (1500, 1000).
Timing canvasCrop(const QString& source, const QString& target, const std::function<void(KuvaMittaKangas*)>& writer)
{
    QFile::remove(target);
    QWidget host;
    host.resize(760, 480);
    auto* canvas = new KuvaMittaKangas(&host);
    canvas->setGeometry(0, 0, 760, 480);
    canvas->Event_Open();
    platform::FileDialogs::setAnswerer([&target](const platform::FileDialogRequest&) { return target; });

    const Clock::time_point start = Clock::now();
    canvas->TuoKuva(source);
    host.grab();
    const Clock::time_point saveStart = Clock::now();
    canvas->Xalas = 180;
    canvas->Yalas = 120;
    canvas->Xylos = 540;
    canvas->Yylos = 360;
    canvas->TeeRajattuKuva();
    writer(canvas);
    Timing t;
    t.save = millisecondsSince(saveStart);
    t.whole = millisecondsSince(start);
    platform::FileDialogs::setAnswerer(nullptr);
    if (canvas->RajattuKuva.size() != QSize(3000, 2000) || !QFileInfo(target).isFile()) t.whole = t.save = -1.0;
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
    const QString gmTiff = dir.filePath(QStringLiteral("gm.tif"));
    const QString gmJpeg = dir.filePath(QStringLiteral("gm.jpg"));
    const QString gmTiffZip = dir.filePath(QStringLiteral("gm-zip.tif"));
    const QString gmTiffNone = dir.filePath(QStringLiteral("gm-none.tif"));
    const QString gmJpeg100 = dir.filePath(QStringLiteral("gm-q100.jpg"));

    std::vector<double> tiffWhole, tiffSave, jpegWhole, jpegSave, gmT, gmJ, gmTz, gmTn, gmJ100;
    for (int i = 0; i < runs; ++i) {
        const Timing t = canvasCrop(source, canvasTiff, [](KuvaMittaKangas* c) { c->TallennaTiffKuva(); });
        tiffWhole.push_back(t.whole);
        tiffSave.push_back(t.save);
        const Timing j = canvasCrop(source, canvasJpeg, [](KuvaMittaKangas* c) { c->ExportRajattuKuva(); });
        jpegWhole.push_back(j.whole);
        jpegSave.push_back(j.save);
        gmT.push_back(runProcess(QStringLiteral("gm"), {QStringLiteral("convert"), source, QStringLiteral("-crop"), crop, gmTiff}));
        gmJ.push_back(runProcess(QStringLiteral("gm"), {QStringLiteral("convert"), source, QStringLiteral("-crop"), crop, gmJpeg}));
        gmTz.push_back(runProcess(QStringLiteral("gm"), {QStringLiteral("convert"), source, QStringLiteral("-crop"), crop,
                                                         QStringLiteral("-compress"), QStringLiteral("Zip"), gmTiffZip}));
        gmTn.push_back(runProcess(QStringLiteral("gm"), {QStringLiteral("convert"), source, QStringLiteral("-crop"), crop,
                                                         QStringLiteral("-compress"), QStringLiteral("None"), gmTiffNone}));
        gmJ100.push_back(runProcess(QStringLiteral("gm"), {QStringLiteral("convert"), source, QStringLiteral("-crop"), crop,
                                                           QStringLiteral("-quality"), QStringLiteral("100"), gmJpeg100}));
    }

    auto size = [](const QString& path) { return QFileInfo(path).size() / 1e6; };
    std::printf("(min of %d runs; canvas = import + first paint + crop build + write; save = crop build + write)\n", runs);
    std::printf("TIFF  canvas %7.1f ms (save %6.1f ms, %5.1f MB deflate)\n", minimum(tiffWhole), minimum(tiffSave), size(canvasTiff));
    std::printf("      gm %7.1f ms (%5.1f MB, the source's JPEG compression kept) | gm -compress None %7.1f ms (%5.1f MB) | gm -compress Zip %7.1f ms (%5.1f MB)\n",
                minimum(gmT), size(gmTiff), minimum(gmTn), size(gmTiffNone), minimum(gmTz), size(gmTiffZip));
    std::printf("JPEG  canvas %7.1f ms (save %6.1f ms, %5.1f MB q100)\n", minimum(jpegWhole), minimum(jpegSave), size(canvasJpeg));
    std::printf("      gm %7.1f ms (%5.1f MB q75) | gm -quality 100 %7.1f ms (%5.1f MB)\n", minimum(gmJ), size(gmJpeg),
                minimum(gmJ100), size(gmJpeg100));
    std::printf("ratio canvas / gm (target <= 1.2):\n");
    std::printf("  TIFF: %.2f against plain gm, %.2f against -compress None, %.2f against -compress Zip\n",
                minimum(tiffWhole) / minimum(gmT), minimum(tiffWhole) / minimum(gmTn), minimum(tiffWhole) / minimum(gmTz));
    std::printf("  JPEG: %.2f against plain gm (q75), %.2f against -quality 100\n", minimum(jpegWhole) / minimum(gmJ),
                minimum(jpegWhole) / minimum(gmJ100));
    return 0;
}
