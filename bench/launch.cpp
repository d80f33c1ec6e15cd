// What a user waits for when a viewer is started with a picture: exec of the program to the whole
// fitted picture on screen, for Pikselora and, interleaved in the same run, for a minimal Qt Widgets
// program that shows one window (bench_minimal_window) and, where installed, feh and qimgv.
//
// The benchmark starts an X server of its own (Xvfb on a display number it picks itself, listening
// on no network port), writes its test pictures into a temporary folder, one folder a picture (so
// that no viewer preloads a neighbour), and polls the screen with XGetImage. A picture carries a
// block of a marker colour in its far (bottom-right) corner; its clock stops when that colour is on
// screen, which happens only once the whole fitted picture has been drawn. The minimal program
// fills its window with the marker colour. The empty start (no picture) stops when anything but
// the black root is on screen.
//
// Peak memory is the kernel's account of the child's resident memory (VmHWM, its high-water
// mark): each program is left to settle after its picture is shown (no more CPU time used for
// 300 ms, at most 5 s), then the mark is read and the program ended with SIGTERM and reaped. CPU
// is user + system time of the child over the same span (wait4's rusage).
//
// Run: bench_launch [--runs N] [--only KEY[,KEY...]] [--pin CPUS]
//   (keys: empty 1mp 6mp 24mp 24mp-png 24mp-png-phys 24mp-png-im 24mp-png-srgb 24mp-png-text 24mp-png-rgba 100mp)
//   [--compare OTHER_PIKSELORA]
//   (default 7 runs; about 5 minutes). --pin 0,1 starts every program through taskset -c 0,1, so
//   that Pikselora and its peers alike have two processors (the benchmark itself and Xvfb do not).
//   --compare adds another build of the program (an earlier commit's) as one more contestant,
//   interleaved with the rest, for a before-and-after figure from one run.
// Before and after a change, both measured interleaved against the peers:
//   build/bench/bench_launch --runs 7 && build/bench/bench_launch --runs 7 --pin 0,1
#include "StripTiff.h"
#include "platform/imaging/JpegExporter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <fcntl.h>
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

// Sky, hills and textured ground with grain, so that the files compress like photographs; no
// colour of the scene comes near the marker's magenta.
struct Scene {
    int width, height;
    std::vector<int> horizon; // per column
    Scene(int w, int h) : width(w), height(h), horizon(static_cast<std::size_t>(w))
    {
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w;
            horizon[static_cast<std::size_t>(x)] = static_cast<int>(h * (0.45 + 0.08 * std::sin(u * 9.0)));
        }
    }
    int markerSide() const { return std::max(width, height) / 32; }
    void pixel(int x, int y, unsigned char* rgb) const
    {
        if (x >= width - markerSide() && y >= height - markerSide()) {
            rgb[0] = 255, rgb[1] = 0, rgb[2] = 255;
            return;
        }
        std::uint32_t hash = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 2246822519u;
        hash ^= hash >> 15;
        const int grain = static_cast<int>(hash & 15) - 8;
        int r, g, b;
        const int top = horizon[static_cast<std::size_t>(x)];
        if (y < top) {
            const int t = y * 100 / std::max(1, top);
            r = 90 + t, g = 140 + t * 9 / 10, b = 230 - t / 5;
        } else {
            const int texture = ((x / 3 + y / 2) % 23) - 11 + ((x * 7 + y * 3) % 17);
            r = 60 + texture, g = 110 + texture, b = 40 + texture / 2;
        }
        const int cell = width / 12;
        if (((x / cell) + (y / cell)) % 7 == 0 && (x % cell) > cell / 5 && (y % cell) > cell / 4) {
            r = 200 - (x % 97), g = 60 + (y % 53), b = 50 + ((x ^ y) % 41);
        }
        rgb[0] = static_cast<unsigned char>(std::clamp(r + grain, 0, 255));
        rgb[1] = static_cast<unsigned char>(std::clamp(g + grain, 0, 255));
        rgb[2] = static_cast<unsigned char>(std::clamp(b + grain, 0, 255));
    }
};

bool writeJpeg(const QString& path, int width, int height)
{
    const Scene scene(width, height);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        unsigned char rgb[3];
        for (int x = 0; x < width; ++x) {
            scene.pixel(x, y, rgb);
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    platform::JpegExporter exporter;
    exporter.file = path;
    exporter.quality = 90;
    exporter.horizontalResolution = 300;
    exporter.verticalResolution = 300;
    exporter.picture = picture;
    return exporter.exportFile();
}

// The chunks a PNG carries besides its pixels, as the programs that write PNGs put them in.
enum class PngChunks {
    Qt,          // as Qt writes it: the resolution (pHYs) alone
    Resolution,  // a resolution of 300 dpi (pHYs), as an editor or a scanner states it
    ImageMagick, // ImageMagick's defaults: gAMA, cHRM, bKGD and tIME before the pixels, its dates as tEXt after
    Srgb,        // sRGB and pHYs, as editors and browsers write them
    Text,        // pHYs and a tEXt naming the program
};

std::uint32_t pngCrc(const QByteArray& bytes)
{
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char byte : bytes) c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(std::uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return bigEndian(static_cast<std::uint32_t>(data.size())) + typed + bigEndian(pngCrc(typed));
}

QByteArray words(std::initializer_list<std::uint32_t> values)
{
    QByteArray out;
    for (const std::uint32_t v : values) out += bigEndian(v);
    return out;
}

// Qt's PNG with its ancillary chunks replaced by those of chunks.
QByteArray withChunks(const QByteArray& qts, PngChunks chunks)
{
    if (chunks == PngChunks::Qt) return qts;
    QByteArray header, data;
    for (int at = 8; at + 12 <= qts.size();) {
        const auto* p = reinterpret_cast<const uchar*>(qts.constData() + at);
        const int length = static_cast<int>((std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
        const QByteArray type = qts.mid(at + 4, 4);
        if (type == "IHDR") header = qts.mid(at, 12 + length);
        else if (type == "IDAT") data += qts.mid(at, 12 + length);
        at += 12 + length;
    }
    const QByteArray resolution = pngChunk("pHYs", words({11811, 11811}) + QByteArray(1, '\1'));
    QByteArray before, after;
    switch (chunks) {
    case PngChunks::Qt: break;
    case PngChunks::Resolution: before = resolution; break;
    case PngChunks::ImageMagick: {
        const QByteArray date("2024-05-17T13:45:09+00:00");
        before = pngChunk("gAMA", words({45455}))
                 + pngChunk("cHRM", words({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}))
                 + pngChunk("bKGD", QByteArray::fromHex("00ff00ff00ff"))
                 + pngChunk("tIME", QByteArray::fromHex("07e805110d2d09")); // 2024-05-17 13:45:09
        after = pngChunk("tEXt", "date:create" + QByteArray(1, '\0') + date)
                + pngChunk("tEXt", "date:modify" + QByteArray(1, '\0') + date)
                + pngChunk("tEXt", "date:timestamp" + QByteArray(1, '\0') + date);
        break;
    }
    case PngChunks::Srgb: before = pngChunk("sRGB", QByteArray(1, '\0')) + resolution; break;
    case PngChunks::Text: before = resolution + pngChunk("tEXt", "Software" + QByteArray(1, '\0') + "Pikselora bench"); break;
    }
    return qts.left(8) + header + before + data + after + pngChunk("IEND", QByteArray());
}

// An 8-bit RGB PNG at Qt's default compression, as an editor saves a photograph, with the chunks
// asked for; with alpha, an RGBA one whose top rows fade out (the marker stays opaque).
bool writePng(const QString& path, int width, int height, PngChunks chunks = PngChunks::Qt, bool alpha = false)
{
    const Scene scene(width, height);
    QImage picture(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* line = picture.scanLine(y);
        if (alpha) {
            auto* pixels = reinterpret_cast<QRgb*>(line);
            const int a = y < height / 8 ? 255 * y / (height / 8) : 255;
            unsigned char rgb[3];
            for (int x = 0; x < width; ++x) {
                scene.pixel(x, y, rgb);
                pixels[x] = qRgba(rgb[0], rgb[1], rgb[2], a);
            }
        } else {
            for (int x = 0; x < width; ++x) scene.pixel(x, y, line + 3 * x);
        }
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return false;
    }
    QFile file(path);
    const QByteArray edited = withChunks(bytes, chunks);
    return file.open(QIODevice::WriteOnly) && file.write(edited) == edited.size() && file.flush();
}

// An uncompressed 8-bit RGB TIFF written strip by strip, as a scanner writes one.
bool writeTiff(const QString& path, int width, int height)
{
    const Scene scene(width, height);
    return bench::writeStripTiff(path, width, height, [&scene, width](int y, unsigned char* p) {
        for (int x = 0; x < width; ++x, p += 3) scene.pixel(x, y, p);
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

    // What the screen shows now: black root only, anything else, or the marker colour.
    Seen look()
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
        for (int y = 0; y < height && seen != Seen::Marker; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x] & 0xffffff;
                if (p == 0) continue;
                seen = Seen::Something;
                const unsigned r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
                if (r > 215 && g < 50 && b > 215) {
                    seen = Seen::Marker;
                    break;
                }
            }
        }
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
    double ms = -1;    // exec to seen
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
    while (msSince(start) < 60000) {
        const XServer::Seen seen = x.look();
        if (seen == goal || (seen == XServer::Seen::Marker && !wantMarker)) {
            run.ms = msSince(start);
            if (std::getenv("BENCH_LAUNCH_SHOW_ERRORS"))
                std::fprintf(stderr, "%s seen after %.1f ms\n", who.name.c_str(), run.ms);
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    if (pid < 0) return run;
    // Let the program finish what it does after the first picture (a full-size decode, caches).
    double last = cpuOf(pid);
    const Clock::time_point settle = Clock::now();
    Clock::time_point quietSince = Clock::now();
    while (msSince(settle) < 5000 && msSince(quietSince) < 300) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double now = cpuOf(pid);
        if (now != last) {
            last = now;
            quietSince = Clock::now();
        }
    }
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
        PngChunks chunks = PngChunks::Qt;
        bool alpha = false;
    };
    std::vector<Scenario> scenarios = {
        {QStringLiteral("empty"), QStringLiteral("no picture: exec to the first window"), QString(), 0, 0, Scenario::Jpeg},
        {QStringLiteral("1mp"), QStringLiteral("1-megapixel JPEG (1250 x 800, q90)"), QStringLiteral("1mp/photo.jpg"), 1250, 800, Scenario::Jpeg},
        {QStringLiteral("6mp"), QStringLiteral("6-megapixel JPEG (3000 x 2000, q90)"), QStringLiteral("6mp/photo.jpg"), 3000, 2000, Scenario::Jpeg},
        {QStringLiteral("24mp"), QStringLiteral("24-megapixel JPEG (6000 x 4000, q90)"), QStringLiteral("24mp/photo.jpg"), 6000, 4000, Scenario::Jpeg},
        {QStringLiteral("24mp-png"), QStringLiteral("24-megapixel PNG (6000 x 4000 RGB, 8 bits)"), QStringLiteral("24mp-png/photo.png"), 6000, 4000, Scenario::Png},
        {QStringLiteral("24mp-png-phys"), QStringLiteral("24-megapixel PNG, RGB with pHYs (300 dpi)"), QStringLiteral("24mp-png-phys/photo.png"), 6000, 4000, Scenario::Png, PngChunks::Resolution},
        {QStringLiteral("24mp-png-im"), QStringLiteral("24-megapixel PNG, RGB with ImageMagick's chunks (gAMA, cHRM, bKGD, tIME, tEXt)"), QStringLiteral("24mp-png-im/photo.png"), 6000, 4000, Scenario::Png, PngChunks::ImageMagick},
        {QStringLiteral("24mp-png-srgb"), QStringLiteral("24-megapixel PNG, RGB with sRGB + pHYs"), QStringLiteral("24mp-png-srgb/photo.png"), 6000, 4000, Scenario::Png, PngChunks::Srgb},
        {QStringLiteral("24mp-png-text"), QStringLiteral("24-megapixel PNG, RGB with pHYs + tEXt"), QStringLiteral("24mp-png-text/photo.png"), 6000, 4000, Scenario::Png, PngChunks::Text},
        {QStringLiteral("24mp-png-rgba"), QStringLiteral("24-megapixel PNG, RGBA (8 bits, pHYs)"), QStringLiteral("24mp-png-rgba/photo.png"), 6000, 4000, Scenario::Png, PngChunks::Qt, true},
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
                        : s.kind == Scenario::Png ? writePng(path, s.width, s.height, s.chunks, s.alpha)
                                                  : writeJpeg(path, s.width, s.height);
        if (!ok) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("made %s: %.1f MB in %.0f ms\n", qPrintable(s.file), QFileInfo(path).size() / 1e6, msSince(t));
        s.file = path;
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
        std::map<std::string, std::vector<double>> times, peaks, cpus;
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
                if (r.peakKb > 0) peaks[c.name].push_back(r.peakKb / 1024.0);
                if (r.cpuMs >= 0) cpus[c.name].push_back(r.cpuMs);
            }
        }
        std::printf("\n%s (load %.1f)\n", qPrintable(s.title), loadAverage());
        std::printf("  %-18s %9s %9s %12s %12s %10s %10s\n", "", "min ms", "median", "P/it min", "P/it median",
                    "peak MB", "CPU ms");
        const std::vector<double>& ours = times["pikselora"];
        for (const Contestant* c : order) {
            const std::vector<double>& t = times[c->name];
            if (t.empty()) continue;
            std::printf("  %-18s %9.1f %9.1f %12.2f %12.2f %10.1f %10.1f\n", c->name.c_str(), minimum(t), median(t),
                        minimum(ours) / minimum(t), median(ours) / median(t), median(peaks[c->name]),
                        median(cpus[c->name]));
        }
    }
    std::printf("\nP/it: Pikselora's time divided by the program's (below 1: Pikselora is faster).\n");
    x.stop();
    return 0;
}
