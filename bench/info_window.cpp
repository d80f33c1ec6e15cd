// Times what a user waits for after choosing Info on a camera JPEG: the information window made,
// placed, fed from the image window's document and shown, until its list is filled and the window
// has been laid out, against `exiftool -j` on the same file, interleaved in one run. A second line
// times the same window when it has to read the file itself (no document at hand).
#include "bench/BenchTiming.h"
#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "info/InfoIkkuna.h"
#include "info/TermiModule.h"
#include "platform/location/Geocoder.h"
#include "platform/shell/Window.h"

#include <QApplication>
#include <QStandardPaths>
#include <QString>
#include <QTreeWidget>

#include <cstdio>
#include <vector>

namespace {

// Opens the information window as the Info command does and returns its row count once shown.
int openInfo(platform::Window* imageWindow, ImageDocument* document, const QString& file)
{
    auto* info = new InfoIkkuna();
    info->setContentSize(600, 600);
    info->setKohde(imageWindow, document);
    info->TuoTiedot(file);
    info->show();
    QCoreApplication::processEvents();
    const int rows = info->Listbox1()->topLevelItemCount();
    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    // Headless, and any map tile the window might ask for goes to a closed loopback port.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("PIKSELORA_TILE_URL", "http://127.0.0.1:9/{z}/{x}/{y}.png");
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(PIKSELORA_SOURCE_DIR "/tests/data/jpeg_sony_dsc-hx5v_gps.jpg");
    // Start-up work of the application, not of the window.
    TermiModule::AlustaDesimaaliluvut();
    platform::Geocoder::prepareIndex();

    platform::Window imageWindow;
    auto* document = new ImageDocument(&imageWindow);
    auto* canvas = new KuvaMittaKangas(document, &imageWindow);
    imageWindow.setCentralWidget(canvas);
    canvas->TuoKuva(file);
    openInfo(&imageWindow, document, file);  // warm-up: fonts, styles

    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    constexpr int kRuns = 15;
    std::vector<double> fromDocument, fromFile, theirs;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        bench::Clock::time_point start = bench::Clock::now();
        rows = openInfo(&imageWindow, document, file);
        fromDocument.push_back(bench::millisecondsSince(start));
        start = bench::Clock::now();
        openInfo(nullptr, nullptr, file);
        fromFile.push_back(bench::millisecondsSince(start));
        if (!exiftool.isEmpty()) theirs.push_back(bench::runProcess(exiftool, {QStringLiteral("-j"), file}));
    }
    std::printf("information window of %s (%d rows, %d runs, minimum of each)\n", qPrintable(file), rows, kRuns);
    std::printf("  window from the document:  %.3f ms\n", bench::minimum(fromDocument));
    std::printf("  window reading the file:   %.3f ms\n", bench::minimum(fromFile));
    if (!theirs.empty()) {
        std::printf("  exiftool -j:               %.3f ms\n", bench::minimum(theirs));
        std::printf("  ratio (document):          %.1fx\n", bench::minimum(theirs) / bench::minimum(fromDocument));
        std::printf("  ratio (file):              %.1fx\n", bench::minimum(theirs) / bench::minimum(fromFile));
    } else {
        std::printf("  exiftool not found (scripts/install-deps installs it): no comparison\n");
    }
    return 0;
}
