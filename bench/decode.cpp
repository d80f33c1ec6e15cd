// Decoding a large picture, side by side with the tools a user would otherwise use.
//
//   bench_decode            the peak memory of decoding a 100-megapixel RGB TIFF in a process of
//                           its own, then a 24-megapixel JPEG: our decoder against Qt's reader
//                           alone, djpeg and gm convert (medians of the runs).
//   bench_decode --runs N   number of timed runs (default 9)
//
// Files are generated in a temporary folder and removed at the end.
#include "bench/BenchTiming.h"
#include "bench/PhotographLike.h"
#include "platform/imaging/ImageDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <tiffio.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

extern char** environ;

namespace {

// An uncompressed 8-bit RGB TIFF written strip by strip, so the bench itself stays small.
bool writeRgbTiff(const QString& path, int width, int height)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w8");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<unsigned char>(x);
            row[x * 3 + 1] = static_cast<unsigned char>(y);
            row[x * 3 + 2] = static_cast<unsigned char>(x + y);
        }
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

double timeRuns(int runs, const std::function<bool()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work()) return -1;
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Peak resident memory (kB) of a child process running this program with the given arguments.
long childPeakKilobytes(const char* self, const std::vector<std::string>& arguments, int* exitCode)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Child mode: decode one file and report its size; the parent measures our peak memory.
    if (argc == 3 && std::strcmp(argv[1], "--decode-only") == 0) {
        QGuiApplication application(argc, argv);
        const platform::DecodedImage decoded = platform::ImageDecoder::decode(QString::fromLocal8Bit(argv[2]));
        std::printf("decoded %dx%d\n", decoded.picture.width(), decoded.picture.height());
        return decoded.picture.isNull() ? 1 : 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--baseline") == 0) {
        QGuiApplication application(argc, argv);
        QImageReader::supportedImageFormats();  // loads the plug-ins, as a decode does
        return 0;
    }

    QGuiApplication application(argc, argv);
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }

    QTemporaryDir folder;
    const QString tiff = folder.filePath(QStringLiteral("scan-100mp.tif"));
    if (!writeRgbTiff(tiff, 10000, 10000)) {
        std::fprintf(stderr, "could not write the TIFF\n");
        return 1;
    }
    // Measured first, while this process is still small: a spawned child starts its peak count
    // from the memory of the process that spawned it.
    int exitCode = 0;
    const long baseline = childPeakKilobytes(argv[0], {"--baseline"}, &exitCode);
    const long peak = childPeakKilobytes(argv[0], {"--decode-only", tiff.toStdString()}, &exitCode);
    // The decoded picture holds 4 bytes a pixel (Format_RGB32), whatever the file stores.
    const double pictureSize = 10000.0 * 10000.0 * 4 / 1024.0;
    std::printf("100-megapixel RGB TIFF (uncompressed, %lld bytes):\n", static_cast<long long>(QFile(tiff).size()));
    if (exitCode != 0 || peak < 0) {
        std::printf("  the decode failed\n");
        return 1;
    }
    std::printf("  peak resident memory of the decoding process: %ld MB (process without a decode: %ld MB)\n",
                peak / 1024, baseline / 1024);
    std::printf("  = %.2f x the decoded picture (10000 x 10000 x 4 bytes = %.0f MB; limit 3 x);\n"
                "    above the process without a decode: %.2f x\n",
                peak / pictureSize, pictureSize / 1024, (peak - baseline) / pictureSize);
    const double tiffTime = timeRuns(std::min(runs, 3), [&] { return !platform::ImageDecoder::decode(tiff).picture.isNull(); });
    std::printf("  ImageDecoder::decode: %.1f ms\n", tiffTime);
    if (!QStandardPaths::findExecutable(QStringLiteral("gm")).isEmpty()) {
        const double gm = timeRuns(1, [&] {
            return runTool(QStringLiteral("gm"), {QStringLiteral("convert"), tiff, QStringLiteral("rgb:/dev/null")});
        });
        std::printf("  gm convert to raw RGB (whole process): %.1f ms\n", gm);
    }

    const QString jpeg = folder.filePath(QStringLiteral("photo-24mp.jpg"));
    {
        QImageWriter writer(jpeg, "jpeg");
        writer.setQuality(90);
        if (!writer.write(bench::photographLike(6000, 4000))) {
            std::fprintf(stderr, "could not write the JPEG\n");
            return 1;
        }
    }
    std::printf("24-megapixel JPEG (6000x4000, quality 90, %lld bytes), median of %d runs:\n",
                static_cast<long long>(QFile(jpeg).size()), runs);

    const double ours = timeRuns(runs, [&] { return !platform::ImageDecoder::decode(jpeg).picture.isNull(); });
    const double qt = timeRuns(runs, [&] { return !QImageReader(jpeg).read().isNull(); });
    std::printf("  ImageDecoder::decode (pixels and dictionaries): %8.1f ms\n", ours);
    std::printf("  QImageReader::read alone:                       %8.1f ms\n", qt);
    // Not the same work: djpeg streams its rows to /dev/null as 3-byte PPM and holds no picture
    // (and pays for its own process start); our decode holds the whole 4-byte picture. The fresh
    // memory line shows what holding it costs.
    const double memory = timeRuns(runs, [] {
        QImage picture(6000, 4000, QImage::Format_RGB32);
        picture.fill(0);
        return !picture.isNull();
    });
    std::printf("  a fresh 96 MB picture, written once (in both):  %8.1f ms\n", memory);
    if (!QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()) {
        const double djpeg = timeRuns(runs, [&] {
            return runTool(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), jpeg});
        });
        std::printf("  djpeg -outfile /dev/null (whole process, streams, holds nothing): %8.1f ms\n", djpeg);
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("gm")).isEmpty()) {
        const double gm = timeRuns(std::min(runs, 3), [&] {
            return runTool(QStringLiteral("gm"), {QStringLiteral("convert"), jpeg, QStringLiteral("rgb:/dev/null")});
        });
        std::printf("  gm convert to raw RGB (whole process):          %8.1f ms\n", gm);
    }

    return 0;
}
