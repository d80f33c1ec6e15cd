// What a user waits for when a viewer is started with a picture: exec of the program to the whole
// fitted picture on screen, for Pikselora and, interleaved in the same run, for a minimal Qt Widgets
// program that shows one window, started as Pikselora starts (bench_minimal_window) and, where
// installed, feh and qimgv.
//
// The benchmark starts an X server of its own (Xvfb on a display number it picks itself, listening
// on no network port), writes its test pictures into a temporary folder, one folder a picture (so
// that no viewer preloads a neighbour), and polls the screen with XShmGetImage. The pictures have a
// photograph's entropy (bench/PhotographScene.h; their sizes are printed) and carry a block of a
// marker colour in their far (bottom-right) corner. The clock stops at the first look from which
// the screen stays as it is once the program has settled, provided the marker is on it: the whole
// fitted picture as finally drawn, not a first look that is replaced later (the marker's first
// showing is printed beside it). The minimal program fills its window with the marker colour. The
// empty start (no picture) stops when anything but the black root is on screen.
//
// Peak memory is the kernel's account of the child's resident memory (VmHWM, its high-water
// mark): each program is left to settle after its picture is shown (no more CPU time used for
// 300 ms, at most 5 s), then the mark is read and the program ended with SIGTERM and reaped. CPU
// is user + system time of the child over the same span (wait4's rusage).
//
// Run: bench_launch [--runs N] [--only KEY[,KEY...]] [--pin CPUS] [--compare OTHER_PIKSELORA]
//   keys: empty 1mp 6mp 24mp (JPEGs, q92), the 24-megapixel PNGs 24mp-png (Qt's own, pHYs),
//   24mp-png-phys (300 dpi), 24mp-png-bare (no ancillary chunk), 24mp-png-im (ImageMagick's
//   chunks), 24mp-png-srgb (sRGB, gAMA, pHYs), 24mp-png-text (the same and tEXt), 24mp-png-rgba,
//   24mp-png-16, 24mp-png-palette, 24mp-png-grey, 24mp-png-adam7 (interlaced), and 100mp (TIFF).
//   Default 7 runs. --pin 2-5 starts every program through taskset -c 2-5, so that Pikselora and
//   its peers alike have those four processors; the benchmark's own polling and its X server then
//   run on the other processors. --compare adds another build of the program (an earlier
//   commit's) as one more contestant, interleaved with the rest, for a before-and-after figure
//   from one run. The load average is printed before and after each picture's rounds.
// Before and after a change, both measured interleaved against the peers:
//   build/bench/bench_launch --runs 7 --pin 2-5 --compare /tmp/before/build/pikselora
//   build/bench/bench_launch --runs 7 --pin 2,3 --compare /tmp/before/build/pikselora
#include "PhotographScene.h"
#include "PngLayoutWriter.h"
#include "StripTiff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// ---- Test pictures ---------------------------------------------------------------------------

// The scene of each size, made once (bench/PhotographScene.h: a photograph's entropy, the marker in
// its far corner).
const QImage& scene(int width, int height)
{
    static std::map<std::pair<int, int>, QImage> made;
    QImage& picture = made[{width, height}];
    if (picture.isNull()) picture = bench::photographScene(width, height);
    return picture;
}

// A JPEG as a camera or an editor saves a photograph: quality 92, chroma halved both ways
// (libjpeg's defaults, through Qt's writer).
bool writeJpeg(const QString& path, int width, int height)
{
    QImageWriter writer(path, QByteArrayLiteral("jpeg"));
    writer.setQuality(92);
    return writer.write(scene(width, height));
}

// The PNG layouts measured; Qt's own file is written by Qt's writer, the others by libpng with the
// chunks other programs write.
enum class PngKind {
    Qt,          // as Qt writes it: its default resolution (pHYs, 72 dpi) alone
    Resolution,  // a resolution of 300 dpi (pHYs), as an editor or a scanner states it
    Bare,        // no ancillary chunk at all
    ImageMagick, // ImageMagick's defaults: gAMA, cHRM, bKGD and tIME before the pixels, its dates as tEXt after
    Srgb,        // sRGB, gAMA and pHYs, as editors and browsers write them
    SrgbText,    // the same and a tEXt naming the program
    Rgba,        // RGBA whose top rows fade out (the marker stays opaque), pHYs
    Rgb16,       // 16 bits a sample, pHYs
    Palette,     // 256 colours, dithered, pHYs
    Grey,        // 8-bit grey, pHYs
    Adam7,       // interlaced RGB, pHYs
};

bool writePng(const QString& path, int width, int height, PngKind kind)
{
    const QImage& picture = scene(width, height);
    if (kind == PngKind::Qt) {
        QImageWriter writer(path, QByteArrayLiteral("png"));
        return writer.write(picture.convertToFormat(QImage::Format_RGB888));
    }
    bench::PngLayout layout;
    layout.resolution = kind != PngKind::Bare && kind != PngKind::ImageMagick;
    layout.srgb = kind == PngKind::Srgb || kind == PngKind::SrgbText;
    layout.text = kind == PngKind::SrgbText;
    layout.imageMagick = kind == PngKind::ImageMagick;
    layout.interlaced = kind == PngKind::Adam7;
    QImage source = picture;
    switch (kind) {
    case PngKind::Rgba: {
        layout.samples = bench::PngLayout::Samples::Rgba8;
        source = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < height / 8; ++y) {
            auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
            const int a = 255 * y / (height / 8);
            for (int x = 0; x < width; ++x) line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a);
        }
        break;
    }
    case PngKind::Rgb16: layout.samples = bench::PngLayout::Samples::Rgb16; break;
    case PngKind::Palette: layout.samples = bench::PngLayout::Samples::Palette8; break;
    case PngKind::Grey: {
        // Grey has no magenta: the far corner's marker is white, which the scene never is.
        layout.samples = bench::PngLayout::Samples::Grey8;
        const int side = std::max(width, height) / 32;
        for (int y = height - side; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
            for (int x = width - side; x < width; ++x) line[x] = qRgb(255, 255, 255);
        }
        break;
    }
    default: break;
    }
    return bench::writePngLayout(path, source, layout);
}

// An uncompressed 8-bit RGB TIFF written strip by strip, as a scanner writes one.
bool writeTiff(const QString& path, int width, int height)
{
    const QImage& picture = scene(width, height);
    return bench::writeStripTiff(path, width, height, [&picture, width](int y, unsigned char* p) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x, p += 3) p[0] = qRed(line[x]), p[1] = qGreen(line[x]), p[2] = qBlue(line[x]);
    });
}

// ---- The X server and the screen ---------------------------------------------------------------

struct XServer {
    pid_t pid = -1;
    Display* display = nullptr;
    std::string name;
    int width = 1600, height = 1000;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                                         "-br", "-noreset", "-nocursor"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

        const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) return false;
        char number[32] = {};
        std::size_t got = 0;
        while (got < sizeof number - 1) {
            const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            if (std::memchr(number, '\n', got)) break;
        }
        close(fds[0]);
        if (got == 0) return false;
        name = ":" + std::to_string(std::atoi(number));
        display = XOpenDisplay(name.c_str());
        if (!display) return false;
        // The screen is read through shared memory: a look then costs a copy, not a socket transfer.
        if (XShmQueryExtension(display)) {
            Visual* visual = DefaultVisual(display, DefaultScreen(display));
            shared = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &segment, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height));
            if (shared) {
                segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(shared->bytes_per_line) * height, IPC_CREAT | 0600);
                segment.shmaddr = shared->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
                segment.readOnly = False;
                XShmAttach(display, &segment);
                XSync(display, False);
                shmctl(segment.shmid, IPC_RMID, nullptr);
            }
        }
        return true;
    }

    XShmSegmentInfo segment{};
    XImage* shared = nullptr;
    // The picture shown is grey: its marker is white (see writePng).
    bool greyMarker = false;

    void stop()
    {
        if (shared) {
            XShmDetach(display, &segment);
            XDestroyImage(shared);
            shmdt(segment.shmaddr);
            shared = nullptr;
        }
        if (display) XCloseDisplay(display);
        display = nullptr;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    enum class Seen { Nothing, Something, Marker };

    // What the screen shows now: black root only, anything else, or the marker colour; hash (when
    // given) becomes a hash of every pixel, so that two looks can be told apart.
    Seen look(std::uint64_t* hash = nullptr)
    {
        XImage* image = shared;
        if (shared) {
            if (!XShmGetImage(display, DefaultRootWindow(display), shared, 0, 0, AllPlanes)) return Seen::Nothing;
        } else {
            image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
        }
        if (!image) return Seen::Nothing;
        Seen seen = Seen::Nothing;
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
            if (hash) {
                for (int x = 0; x < width; x += 2) {
                    const std::uint64_t pair = (std::uint64_t(row[x] & 0xffffff) << 32) | (x + 1 < width ? row[x + 1] & 0xffffff : 0);
                    h = (h ^ pair) * 1099511628211ull;
                }
            }
            if (seen == Seen::Marker) continue;
            int whiteRun = 0;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x] & 0xffffff;
                if (p == 0) {
                    whiteRun = 0;
                    continue;
                }
                seen = Seen::Something;
                const unsigned r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
                // Magenta, or in a grey picture a run of white as wide as a fitted marker.
                whiteRun = r >= 250 && g >= 250 && b >= 250 ? whiteRun + 1 : 0;
                if ((r > 215 && g < 50 && b > 215) || (greyMarker && whiteRun >= 12)) {
                    seen = Seen::Marker;
                    break;
                }
            }
            if (seen == Seen::Marker && !hash) break;
        }
        if (hash) *hash = h;
        if (image != shared) XDestroyImage(image);
        return seen;
    }
};

// ---- Contestants -------------------------------------------------------------------------------

struct Contestant {
    std::string name;
    std::vector<std::string> arguments; // program first; the picture is appended
};

struct Run {
    double ms = -1;        // exec to the screen as it finally settles (the whole fitted picture, final)
    double markerMs = -1;  // exec to the marker's first showing (a first look may come before the final picture)
    long peakKb = -1;  // ru_maxrss
    double cpuMs = -1; // user + system
};

double cpuOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char buffer[2048] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    const char* after = std::strrchr(buffer, ')');
    if (!after) return -1;
    unsigned long utime = 0, stime = 0;
    // Fields after the command: state(3) ... utime(14) stime(15).
    if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

long highWaterKb(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    std::fclose(f);
    return kb;
}

Run launch(XServer& x, const Contestant& who, const std::vector<std::string>& environment, const QString& picture,
           bool wantMarker)
{
    // The screen must be empty again before the clock starts.
    for (int i = 0; i < 500 && x.look() != XServer::Seen::Nothing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::vector<std::string> args = who.arguments;
    if (!picture.isEmpty()) args.push_back(QFile::encodeName(picture).toStdString());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!std::getenv("BENCH_LAUNCH_SHOW_ERRORS")) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Run run;
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    const XServer::Seen goal = wantMarker ? XServer::Seen::Marker : XServer::Seen::Something;
    // Every look from the exec on, until the program has settled: the clock stops at the first look
    // from which the screen stays as it finally is (a first look at a reduced or plain copy that is
    // then replaced does not count).
    std::vector<std::pair<double, std::uint64_t>> looks;
    while (msSince(start) < 60000) {
        std::uint64_t hash = 0;
        const XServer::Seen seen = x.look(&hash);
        const double at = msSince(start);
        looks.emplace_back(at, hash);
        if (seen == goal || (seen == XServer::Seen::Marker && !wantMarker)) {
            run.markerMs = at;
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    if (pid < 0) return run;
    // Let the program finish what it does after the first picture (a full-size decode, caches),
    // looking at the screen meanwhile.
    double last = cpuOf(pid);
    const Clock::time_point settle = Clock::now();
    Clock::time_point quietSince = Clock::now();
    Clock::time_point lastCpuCheck = Clock::now();
    while (msSince(settle) < 5000 && msSince(quietSince) < 300) {
        std::uint64_t hash = 0;
        x.look(&hash);
        looks.emplace_back(msSince(start), hash);
        if (msSince(lastCpuCheck) >= 50) {
            lastCpuCheck = Clock::now();
            const double now = cpuOf(pid);
            if (now != last) {
                last = now;
                quietSince = Clock::now();
            }
        }
    }
    {
        std::uint64_t final = 0;
        const XServer::Seen seen = x.look(&final);
        if (seen == goal || (seen == XServer::Seen::Marker && !wantMarker)) {
            run.ms = looks.back().first;
            for (auto it = looks.rbegin(); it != looks.rend() && it->second == final; ++it) run.ms = it->first;
        }
    }
    if (std::getenv("BENCH_LAUNCH_SHOW_ERRORS"))
        std::fprintf(stderr, "%s: marker after %.1f ms, settled from %.1f ms\n", who.name.c_str(), run.markerMs, run.ms);
    // The kernel's high-water mark of the program's own memory. (wait4's ru_maxrss would also count
    // this benchmark's memory: a spawned child starts from the high-water mark of its parent.)
    run.peakKb = highWaterKb(pid);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        run.cpuMs = usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0 +
                    usage.ru_stime.tv_usec / 1000.0;
    }
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double minimum(const std::vector<double>& v)
{
    return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    int runs = 7;
    QString only;
    std::string pin;
    std::string compare;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--pin") == 0) pin = argv[i + 1];
        if (std::strcmp(argv[i], "--compare") == 0) compare = argv[i + 1];
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString pikselora = QDir(here).absoluteFilePath(QStringLiteral("../pikselora"));
    const QString minimal = QDir(here).absoluteFilePath(QStringLiteral("bench_minimal_window"));
    if (!QFileInfo(pikselora).isExecutable() || !QFileInfo(minimal).isExecutable()) {
        std::fprintf(stderr, "build pikselora and bench_minimal_window first\n");
        return 1;
    }

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("home/.config"));
    QDir(folder.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Scenario {
        QString key, title, file;
        int width, height;
        enum Kind { Jpeg, Png, Tiff } kind;
        PngKind png = PngKind::Qt;
    };
    const auto png24 = [](const char* key, const char* what, PngKind kind) {
        const QString k = QString::fromLatin1(key);
        return Scenario{k, QStringLiteral("24-megapixel PNG (6000 x 4000), ") + QString::fromLatin1(what), k + QStringLiteral("/photo.png"),
                        6000, 4000, Scenario::Png, kind};
    };
    std::vector<Scenario> scenarios = {
        {QStringLiteral("empty"), QStringLiteral("no picture: exec to the first window"), QString(), 0, 0, Scenario::Jpeg},
        {QStringLiteral("1mp"), QStringLiteral("1-megapixel JPEG (1250 x 800, q92)"), QStringLiteral("1mp/photo.jpg"), 1250, 800, Scenario::Jpeg},
        {QStringLiteral("6mp"), QStringLiteral("6-megapixel JPEG (3000 x 2000, q92)"), QStringLiteral("6mp/photo.jpg"), 3000, 2000, Scenario::Jpeg},
        {QStringLiteral("24mp"), QStringLiteral("24-megapixel JPEG (6000 x 4000, q92)"), QStringLiteral("24mp/photo.jpg"), 6000, 4000, Scenario::Jpeg},
        png24("24mp-png", "RGB as Qt writes it (pHYs)", PngKind::Qt),
        png24("24mp-png-phys", "RGB with pHYs (300 dpi)", PngKind::Resolution),
        png24("24mp-png-bare", "RGB without any ancillary chunk", PngKind::Bare),
        png24("24mp-png-im", "RGB with ImageMagick's chunks (gAMA, cHRM, bKGD, tIME, tEXt)", PngKind::ImageMagick),
        png24("24mp-png-srgb", "RGB with sRGB + gAMA + pHYs", PngKind::Srgb),
        png24("24mp-png-text", "RGB with sRGB + gAMA + pHYs + tEXt", PngKind::SrgbText),
        png24("24mp-png-rgba", "RGBA (8 bits, pHYs)", PngKind::Rgba),
        png24("24mp-png-16", "RGB, 16 bits a sample (pHYs)", PngKind::Rgb16),
        png24("24mp-png-palette", "256-colour palette (pHYs)", PngKind::Palette),
        png24("24mp-png-grey", "8-bit grey (pHYs)", PngKind::Grey),
        png24("24mp-png-adam7", "RGB interlaced (Adam7, pHYs)", PngKind::Adam7),
        {QStringLiteral("100mp"), QStringLiteral("100-megapixel TIFF (10000 x 10000 RGB, uncompressed)"), QStringLiteral("100mp/scan.tif"), 10000, 10000, Scenario::Tiff},
    };
    if (!only.isEmpty()) {
        scenarios.erase(std::remove_if(scenarios.begin(), scenarios.end(), [&](const Scenario& s) { return !only.split(QLatin1Char(',')).contains(s.key); }),
                        scenarios.end());
    }
    for (Scenario& s : scenarios) {
        if (s.file.isEmpty()) continue;
        const QString path = folder.filePath(s.file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const Clock::time_point t = Clock::now();
        const bool ok = s.kind == Scenario::Tiff ? writeTiff(path, s.width, s.height)
                        : s.kind == Scenario::Png ? writePng(path, s.width, s.height, s.png)
                                                  : writeJpeg(path, s.width, s.height);
        if (!ok) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        const double megabytes = QFileInfo(path).size() / 1e6;
        std::printf("made %s: %.1f MB in %.0f ms\n", qPrintable(s.file), megabytes, msSince(t));
        // A photograph's entropy: a 24-megapixel photograph's RGB PNG is 40-55 MB, its q92 JPEG 7-10 MB.
        if ((s.key == QLatin1String("24mp") && (megabytes < 7 || megabytes > 10))
            || (s.key == QLatin1String("24mp-png") && (megabytes < 40 || megabytes > 55)))
            std::printf("  (not the size of a photograph's: the figures do not measure the user's case)\n");
        s.file = path;
    }

    // The benchmark's own polling and its X server run on the processors the programs are not
    // pinned to, so that they do not take turns with the program they time.
    if (!pin.empty()) {
        cpu_set_t viewers, others;
        CPU_ZERO(&viewers);
        CPU_ZERO(&others);
        for (const QString& part : QString::fromStdString(pin).split(QLatin1Char(','))) {
            const QStringList range = part.split(QLatin1Char('-'));
            const int from = range.value(0).toInt(), to = range.size() > 1 ? range.value(1).toInt() : from;
            for (int cpu = from; cpu <= to && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &viewers);
        }
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        std::string observer;
        for (int cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &viewers)) continue;
            CPU_SET(cpu, &others);
            observer += (observer.empty() ? "" : ",") + std::to_string(cpu);
        }
        if (CPU_COUNT(&others) > 0 && sched_setaffinity(0, sizeof others, &others) == 0)
            std::printf("the benchmark and its X server run on processors %s\n", observer.c_str());
    }

    XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    {
        const Clock::time_point t = Clock::now();
        for (int i = 0; i < 10; ++i) x.look();
        std::printf("Xvfb %s, %dx%d; one look at the screen takes %.1f ms\n", x.name.c_str(), x.width, x.height,
                    msSince(t) / 10);
    }

    const std::string home = QFile::encodeName(folder.filePath(QStringLiteral("home"))).toStdString();
    const std::vector<std::string> environment = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "DISPLAY=" + x.name,
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_CACHE_HOME=" + home + "/.cache",
        "XDG_DATA_HOME=" + home + "/.local/share",
        "XDG_RUNTIME_DIR=" + QFile::encodeName(folder.filePath(QStringLiteral("runtime"))).toStdString(),
        "LANG=C.UTF-8",
        // Nothing is fetched: a map would ask a closed loopback port.
        "PIKSELORA_TILE_URL=http://127.0.0.1:9/{z}/{x}/{y}.png",
    };

    std::vector<Contestant> contestants = {
        {"pikselora", {QFile::encodeName(pikselora).toStdString()}},
        {"minimal Qt window", {QFile::encodeName(minimal).toStdString()}},
    };
    if (!compare.empty()) contestants.push_back({"pikselora (compared)", {compare}});
    // feh in a window of Pikselora's size with the picture fitted into it; qimgv as it starts.
    if (!QStandardPaths::findExecutable(QStringLiteral("feh")).isEmpty())
        contestants.push_back({"feh", {"feh", "--geometry", "760x480", "--scale-down"}});
    if (!QStandardPaths::findExecutable(QStringLiteral("qimgv")).isEmpty()) contestants.push_back({"qimgv", {"qimgv"}});

    if (!pin.empty()) {
        for (Contestant& c : contestants) c.arguments.insert(c.arguments.begin(), {"taskset", "-c", pin});
        std::printf("every program runs on processors %s (taskset -c)\n", pin.c_str());
    }
    std::printf("load average at start: %.1f on %d CPUs; %d interleaved runs after one warm-up each\n", loadAverage(),
                QThread::idealThreadCount(), runs);
    for (const Scenario& s : scenarios) {
        x.greyMarker = s.png == PngKind::Grey && s.kind == Scenario::Png;
        std::map<std::string, std::vector<double>> times, markers, peaks, cpus;
        const double loadBefore = loadAverage();
        std::vector<const Contestant*> order;
        for (const Contestant& c : contestants) {
            // The picture viewers have nothing to show without a picture.
            if (s.file.isEmpty() && (c.name == "feh" || c.name == "qimgv")) continue;
            order.push_back(&c);
            launch(x, c, environment, s.file, !s.file.isEmpty()); // warm-up: files and libraries in the page cache
        }
        for (int round = 0; round < runs; ++round) {
            for (std::size_t k = 0; k < order.size(); ++k) {
                const Contestant& c = *order[(k + static_cast<std::size_t>(round)) % order.size()];
                const Run r = launch(x, c, environment, s.file, !s.file.isEmpty());
                if (r.ms < 0) {
                    std::fprintf(stderr, "%s did not show %s\n", c.name.c_str(), qPrintable(s.title));
                    continue;
                }
                times[c.name].push_back(r.ms);
                markers[c.name].push_back(r.markerMs);
                if (r.peakKb > 0) peaks[c.name].push_back(r.peakKb / 1024.0);
                if (r.cpuMs >= 0) cpus[c.name].push_back(r.cpuMs);
            }
        }
        std::printf("\n%s (load %.1f -> %.1f)\n", qPrintable(s.title), loadBefore, loadAverage());
        std::printf("  %-20s %9s %9s %12s %12s %10s %10s %10s\n", "", "min ms", "median", "P/it min", "P/it median",
                    "peak MB", "CPU ms", "marker ms");
        const std::vector<double>& ours = times["pikselora"];
        for (const Contestant* c : order) {
            const std::vector<double>& t = times[c->name];
            if (t.empty()) continue;
            std::printf("  %-20s %9.1f %9.1f %12.2f %12.2f %10.1f %10.1f %10.1f\n", c->name.c_str(), minimum(t), median(t),
                        minimum(ours) / minimum(t), median(ours) / median(t), median(peaks[c->name]),
                        median(cpus[c->name]), median(markers[c->name]));
        }
    }
    std::printf("\nTimes: exec to the screen as it finally settled; marker: exec to the picture's far corner first\n"
                "shown. P/it: Pikselora's time divided by the program's (below 1: Pikselora is faster).\n");
    x.stop();
    return 0;
}
