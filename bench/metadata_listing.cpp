// Times the data side of the information window: reading and listing a camera JPEG's metadata
// (flattening, value texts, readable names, explanations) against `exiftool -j` on the same file,
// interleaved in one run; and the offline geocoder's index build and answers.
#include "bench/BenchTiming.h"
#include "info/MetadataFlattener.h"
#include "info/TermiModule.h"
#include "platform/location/Geocoder.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

// What the list filling computes for every row.
std::size_t listFile(const QString& path)
{
    MetadataFlattener flattener;
    flattener.TuoTiedot(path);
    std::size_t characters = 0;
    for (const EfixLuokka& item : flattener.EfixTiedot) {
        const QString key = item.Key.toString();
        characters += static_cast<std::size_t>(TermiModule::PalautaLuettavaKeyNimi(key).size());
        characters += static_cast<std::size_t>(TermiModule::ArvonSelitykset(key, item.PalautaArvo()).size());
    }
    return characters;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(PIKSELORA_SOURCE_DIR "/tests/data/jpeg_sony_dsc-hx5v_gps.jpg");
    // Called once before any timed run, so its cost is not part of the figures.
    TermiModule::AlustaDesimaaliluvut();

    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    constexpr int kRuns = 15;
    std::vector<double> ours, theirs;
    // Summing the listed character counts into a value that is printed keeps the listing work from
    // being dropped as unused.
    std::size_t checksum = 0;
    // Each round lists the file once in-process, then runs exiftool once, so a change in machine
    // load falls on both sides alike; only the minimum of the 15 is reported.
    for (int run = 0; run < kRuns; ++run) {
        const bench::Clock::time_point start = bench::Clock::now();
        checksum += listFile(file);
        ours.push_back(bench::millisecondsSince(start));
        // Only when exiftool was found on PATH; otherwise theirs stays empty and the comparison
        // below is skipped.
        if (!exiftool.isEmpty()) theirs.push_back(bench::runProcess(exiftool, {QStringLiteral("-j"), file}));
    }
    std::printf("listing %s (%d runs, checksum %zu)\n", qPrintable(file), kRuns, checksum);
    std::printf("  ours:         min %.3f ms\n", bench::minimum(ours));
    if (!theirs.empty()) {
        std::printf("  exiftool -j:  min %.3f ms\n", bench::minimum(theirs));
        // Above 1 means the in-process listing is faster: for example, exiftool at 80 ms against
        // ours at 2 ms prints 40.0x.
        std::printf("  ratio:        %.1fx\n", bench::minimum(theirs) / bench::minimum(ours));
    } else {
        std::printf("  exiftool not found: no comparison\n");
    }

    const bench::Clock::time_point indexStart = bench::Clock::now();
    // Timed on its own before the questions, so the loop below measures answers rather than the
    // index build.
    platform::Geocoder::prepareIndex();
    std::printf("geocoder index build: %.2f ms\n", bench::millisecondsSince(indexStart));
    constexpr int kQuestions = 100000;
    int found = 0;
    const bench::Clock::time_point start = bench::Clock::now();
    // The index is a long long because i * 104729 passes the int range once i exceeds about 20500.
    for (long long i = 0; i < kQuestions; ++i) {
        // The coordinates cover latitude -60 to 59.99 and longitude -180 to 179.99 in 0.01 steps.
        // For example, i = 1 gives 7919 / 100 - 60 = 19.19 and (104729 % 36000) / 100 - 180 =
        // 147.29.
        const double latitude = -60.0 + static_cast<double>(i * 7919 % 12000) / 100.0;
        const double longitude = -180.0 + static_cast<double>(i * 104729 % 36000) / 100.0;
        found += platform::Geocoder::placemarksAt(latitude, longitude).size();
    }
    const double total = bench::millisecondsSince(start);
    std::printf("geocoder: %d answers (%d with a place) in %.1f ms, %.2f us each\n", kQuestions, found, total,
                total * 1000.0 / kQuestions);
    return 0;
}
