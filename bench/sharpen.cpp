// The display copy's sharpen (radius 0, sigma 1): GraphicsMagick's against SharpenFilter, which
// gives the same pixels.
//
//   bench_sharpen            a 760x480 and a 1920x1200 copy of a photograph-like picture, each
//                            sharpened in turn by GraphicsMagick on one thread, by SharpenFilter on
//                            one thread and by Sharpen (SharpenFilter in bands on the worker pool);
//                            prints the medians and the median of the per-round ratios.
//   bench_sharpen --runs N   number of rounds (default 15)
#include "bench/PhotographLike.h"
#include "bench/BenchTiming.h"
#include "platform/imaging/MagickModule.h"
#include "platform/imaging/Sharpen.h"
#include "platform/imaging/SharpenFilter.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));

    const platform::SharpenFilter filter(0, 1);
    for (const QSize size : {QSize(760, 480), QSize(1920, 1200)}) {
        const QImage picture = bench::photographLike(size.width(), size.height(), size.width() / 3);
        QString error;
        const QImage reference = platform::MagickModule::functions().sharpen(picture, 0, 1, true, &error);
        std::vector<double> library, filterOne, bands, ratioOne, ratioBands;
        bool same = true;
        for (int run = 0; run < runs; ++run) {
            bench::Clock::time_point start = bench::Clock::now();
            const QImage byLibrary = platform::MagickModule::functions().sharpen(picture, 0, 1, true, &error);
            library.push_back(bench::millisecondsSince(start));

            start = bench::Clock::now();
            const QImage prepared = platform::SharpenFilter::prepared(picture);
            QImage mine(prepared.size(), prepared.format());
            filter.sharpenRows(prepared, mine.bits(), mine.bytesPerLine(), 0, prepared.height());
            filterOne.push_back(bench::millisecondsSince(start));

            start = bench::Clock::now();
            const QImage banded = platform::Sharpen::sharpen(picture, 0, 1);
            bands.push_back(bench::millisecondsSince(start));

            ratioOne.push_back(library.back() / filterOne.back());
            ratioBands.push_back(library.back() / bands.back());
            same = same && byLibrary == reference && mine == reference && banded == reference;
        }
        std::printf("%dx%d  GraphicsMagick, one thread %.2f ms  SharpenFilter, one thread %.2f ms  Sharpen in bands "
                    "%.2f ms  (medians of %d)\n",
                    size.width(), size.height(), bench::median(library), bench::median(filterOne), bench::median(bands), runs);
        std::printf("%dx%d  GraphicsMagick / SharpenFilter one thread: %.1f x, / Sharpen in bands: %.1f x (median of "
                    "the rounds' ratios); pixels %s\n",
                    size.width(), size.height(), bench::median(ratioOne), bench::median(ratioBands), same ? "identical" : "DIFFER");
    }
    return 0;
}
