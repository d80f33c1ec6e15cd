// What the user waits for while other programs keep the program's processors busy (a browser, a
// build, an indexer), against the same on idle processors, interleaved in one run:
//
//   save   Ctrl+S right after a crop on a 24-megapixel JPEG, to the Save dialog on screen. The crop
//          is dragged as soon as the picture's first look is on screen, while its whole decode may
//          still run in the background.
//   info   Ctrl+I on the same JPEG (with a camera's Exif), to the Info window on screen.
//   start  exec of the program with a 24-megapixel 16-bit planar TIFF (which only GraphicsMagick
//          reads), to its first window on screen.
//   bmp    the same with a BMP of 0.9 MB whose header declares 16000 x -16000 pixels.
//
// "Busy" runs two CPU-bound processes (shell loops) on the same processors for the whole trial,
// started before the program. They are children of the benchmark, as the program is, and by
// default in its session, so that the kernel's per-session scheduling groups (autogroups) do not
// shield the program from them; with --apart they run in a session of their own, as a desktop's
// other programs (a browser, a build started from a terminal) do.
//
// The benchmark starts an X server of its own (Xvfb, on a display number it picks, no network port)
// with openbox as its window manager, and drives the program as a user does, with the X server's
// test extension (pointer drag, keys); it looks at what is on screen with Xlib. Nothing it runs
// contacts any address.
//
// Run it pinned, with the load processes on the same processors (they inherit the pinning):
//   taskset -c 6,7 build/bench/bench_busy_waits [--runs N] [--only save,info,start,bmp]
//       [--compare OTHER_PIKSELORA] [--apart]
// --compare runs another build of the program (an earlier commit's) interleaved with this one.
// BENCH_CPU=1 lets the program's errors through and prints, for each Save and Info trial, the
// processor time the program, the X server and the window manager used between the key and the
// window.
#include "PhotographLike.h"
#include "StripTiff.h"
#include "platform/imaging/JpegExporter.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// ---- Processes -----------------------------------------------------------------------------

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, bool quiet = true,
            bool ownSession = false)
{
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), env.empty() ? environ : envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Ends a process of ours: SIGTERM, and SIGKILL when it has not ended within a while.
void end(pid_t pid)
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        pause(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Two CPU-bound processes on the benchmark's processors while it lives; in a session of their own
// when apart (as a desktop's other programs run), else in the benchmark's and the program's.
class Load {
public:
    Load(bool on, bool apart)
    {
        if (!on) return;
        for (int i = 0; i < 2; ++i) pids_.push_back(spawn({"/bin/sh", "-c", "while :; do :; done"}, {}, true, apart));
    }
    ~Load()
    {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

// ---- The X server, its window manager and its test extension ------------------------------

struct Desktop {
    pid_t server = -1;
    pid_t windowManager = -1;
    Display* display = nullptr;
    std::string name;
    // The test extension, loaded at run time (only its library is needed, not its headers).
    int (*fakeKey)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeButton)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;

    bool start()
    {
        void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
        if (!xtest) return false;
        fakeKey = reinterpret_cast<decltype(fakeKey)>(dlsym(xtest, "XTestFakeKeyEvent"));
        fakeButton = reinterpret_cast<decltype(fakeButton)>(dlsym(xtest, "XTestFakeButtonEvent"));
        fakeMotion = reinterpret_cast<decltype(fakeMotion)>(dlsym(xtest, "XTestFakeMotionEvent"));
        if (!fakeKey || !fakeButton || !fakeMotion) return false;

        int fds[2];
        if (pipe(fds) != 0) return false;
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24",
                                         "-nolisten", "tcp", "-br", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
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
        // A window may go while it is looked at (a dialog that closes): the request fails, and the
        // next look tells.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(name.c_str());
        if (!display) return false;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
        }
        env.push_back("DISPLAY=" + name);
        windowManager = spawn({"openbox", "--sm-disable"}, env);
        // The window manager is in charge once it announces itself on the root window.
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 1000; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            const bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                                      &type, &format, &count, &after, &data) == Success
                                   && count == 1;
            if (data) XFree(data);
            if (announced) return true;
            pause(10);
        }
        return false;
    }

    void stop()
    {
        if (display) XCloseDisplay(display);
        display = nullptr;
        end(windowManager);
        end(server);
    }

    // The client windows the window manager knows, oldest first.
    std::vector<Window> clients()
    {
        std::vector<Window> out;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                               1024, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
            && data) {
            const auto* windows = reinterpret_cast<const Window*>(data);
            out.assign(windows, windows + count);
        }
        if (data) XFree(data);
        return out;
    }

    std::string title(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success
            && data)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        return text;
    }

    bool viewable(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    }

    // What the screen shows of window (the part of it on the screen), with its place in root
    // coordinates; null when it is not on screen.
    XImage* onScreen(Window window, int* left, int* top)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return nullptr;
        Window child = None;
        int x = 0, y = 0;
        if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return nullptr;
        const int screenWidth = DisplayWidth(display, DefaultScreen(display));
        const int screenHeight = DisplayHeight(display, DefaultScreen(display));
        const int x0 = std::max(0, x), y0 = std::max(0, y);
        const int x1 = std::min(screenWidth, x + attributes.width), y1 = std::min(screenHeight, y + attributes.height);
        if (x1 <= x0 || y1 <= y0) return nullptr;
        *left = x0;
        *top = y0;
        return XGetImage(display, DefaultRootWindow(display), x0, y0, static_cast<unsigned>(x1 - x0),
                         static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    }

    // The window's content as it is on screen: the window is viewable and the program has drawn
    // in it (the X server gives a new window black until its first paint). Only a small block at
    // its centre is looked at, so that the looking costs the X server (on the same processors)
    // little.
    bool drawn(Window window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
        Window child = None;
        int x = 0, y = 0;
        if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2 - 8,
                                   attributes.height / 2 - 8, &x, &y, &child))
            return false;
        const int screenWidth = DisplayWidth(display, DefaultScreen(display));
        const int screenHeight = DisplayHeight(display, DefaultScreen(display));
        if (x < 0 || y < 0 || x + 16 > screenWidth || y + 16 > screenHeight) return false;
        XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 16, 16, AllPlanes, ZPixmap);
        if (!image) return false;
        bool painted = false;
        for (int j = 0; j < 16 && !painted; ++j) {
            for (int i = 0; i < 16; ++i) {
                if ((XGetPixel(image, i, j) & 0xffffff) != 0) {
                    painted = true;
                    break;
                }
            }
        }
        XDestroyImage(image);
        return painted;
    }

    // Where the marker colour (magenta) shows in window, in root coordinates; false when it does not.
    bool marker(Window window, int* rootX, int* rootY)
    {
        int left = 0, top = 0;
        XImage* image = onScreen(window, &left, &top);
        if (!image) return false;
        bool found = false;
        for (int y = 0; y < image->height && !found; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                if (r > 215 && g < 50 && b > 215) {
                    *rootX = left + x;
                    *rootY = top + y;
                    found = true;
                    break;
                }
            }
        }
        XDestroyImage(image);
        return found;
    }

    void key(KeySym symbol, KeySym modifier = NoSymbol)
    {
        const unsigned int code = XKeysymToKeycode(display, symbol);
        const unsigned int modifierCode = modifier == NoSymbol ? 0 : XKeysymToKeycode(display, modifier);
        if (modifierCode) fakeKey(display, modifierCode, True, CurrentTime);
        fakeKey(display, code, True, CurrentTime);
        fakeKey(display, code, False, CurrentTime);
        if (modifierCode) fakeKey(display, modifierCode, False, CurrentTime);
        XFlush(display);
    }

    // A drag with the first button, in steps, as a hand makes it.
    void drag(int fromX, int fromY, int toX, int toY)
    {
        fakeMotion(display, -1, fromX, fromY, CurrentTime);
        XSync(display, False);
        pause(30);
        fakeButton(display, 1, True, CurrentTime);
        XSync(display, False);
        for (int step = 1; step <= 10; ++step) {
            pause(10);
            fakeMotion(display, -1, fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10, CurrentTime);
            XSync(display, False);
        }
        pause(20);
        fakeButton(display, 1, False, CurrentTime);
        XSync(display, False);
    }
};

// Polls until found() gives a window or the time runs out: the time in milliseconds since start,
// or -1.
double waitFor(const std::function<bool()>& found, Clock::time_point start, double limitMs = 60000)
{
    while (msSince(start) < limitMs) {
        if (found()) return msSince(start);
        pause(2);
    }
    return -1;
}

// ---- Pictures ------------------------------------------------------------------------------

// A photograph-like picture with a block of the marker colour in its bottom-right corner, which
// shows once the whole fitted picture is on screen.
QImage markedPhotograph(int width, int height)
{
    QImage picture = bench::photographLike(width, height);
    const int side = std::max(width, height) / 32;
    for (int y = height - side; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = width - side; x < width; ++x) row[x] = qRgb(255, 0, 255);
    }
    return picture;
}

// A JPEG of the marked photograph (q90, 300 dpi) carrying the Exif block of a camera's JPEG, so
// that the Info window lists a camera's fields (exposure times among them).
bool writeCameraJpeg(const QString& path, const QString& camera, int width, int height)
{
    platform::JpegExporter exporter;
    exporter.file = path;
    exporter.quality = 90;
    exporter.horizontalResolution = 300;
    exporter.verticalResolution = 300;
    exporter.picture = markedPhotograph(width, height);
    if (!exporter.exportFile()) return false;
    // The camera's APP1 (Exif) segment, put right after the written file's start of image.
    QFile source(camera);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray cameraBytes = source.readAll();
    QByteArray exif;
    for (int at = 2; at + 4 <= cameraBytes.size();) {
        if (static_cast<unsigned char>(cameraBytes[at]) != 0xFF) break;
        const int marker = static_cast<unsigned char>(cameraBytes[at + 1]);
        const int length = (static_cast<unsigned char>(cameraBytes[at + 2]) << 8) | static_cast<unsigned char>(cameraBytes[at + 3]);
        if (marker == 0xE1 && cameraBytes.mid(at + 4, 4) == "Exif") {
            exif = cameraBytes.mid(at, 2 + length);
            break;
        }
        if (marker == 0xDA) break;
        at += 2 + length;
    }
    if (exif.isEmpty()) return false;
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = written.readAll();
    written.close();
    bytes.insert(2, exif);
    return written.open(QIODevice::WriteOnly | QIODevice::Truncate) && written.write(bytes) == bytes.size();
}

bool writePlanarTiff(const QString& path, int width, int height)
{
    const QImage picture = markedPhotograph(width, height);
    return bench::writePlanarTiff16(path, width, height, [&picture](int y, int plane, uint16_t* samples) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int value = plane == 0 ? qRed(row[x]) : plane == 1 ? qGreen(row[x]) : qBlue(row[x]);
            samples[x] = static_cast<uint16_t>(value * 257);
        }
    });
}

// ---- Trials --------------------------------------------------------------------------------

struct Setup {
    Desktop* desktop;
    std::vector<std::string> environment;
    QString jpeg;
    QString tiff;
    QString bmp;
};

// The newest client window whose title is title (any title when empty) that is on screen and drawn.
Window drawnWindow(Desktop& d, const std::string& title)
{
    const std::vector<Window> windows = d.clients();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((title.empty() || d.title(*it) == title) && d.drawn(*it)) return *it;
    }
    return None;
}

// Starts program with file and waits until its picture's first look is on screen (the marker
// shows in one of its windows): that window, with the marker's place, or None.
Window launchToFirstLook(Setup& s, const std::string& program, const QString& file, pid_t* pid, int* markerX, int* markerY)
{
    *pid = spawn({program, QFile::encodeName(file).toStdString()}, s.environment, !std::getenv("BENCH_CPU"));
    if (*pid <= 0) return None;
    Window found = None;
    waitFor(
        [&] {
            for (Window w : s.desktop->clients()) {
                if (s.desktop->marker(w, markerX, markerY)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        Clock::now());
    return found;
}

double cpuOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char buffer[2048] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    const char* after = std::strrchr(buffer, ')');
    if (!after || n == 0) return -1;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Ctrl+S after a crop: from the key to the Save dialog on screen.
double saveTrial(Setup& s, const std::string& program)
{
    Desktop& d = *s.desktop;
    pid_t pid = -1;
    int mx = 0, my = 0;
    double ms = -1;
    if (launchToFirstLook(s, program, s.jpeg, &pid, &mx, &my) != None) {
        // A crop inside the fitted picture, which ends left of and above the marker.
        d.drag(mx - 320, my - 220, mx - 40, my - 30);
        const double cpu0 = cpuOf(pid), x0 = cpuOf(d.server), wm0 = cpuOf(d.windowManager);
        const Clock::time_point start = Clock::now();
        d.key(XK_s, XK_Control_L);
        ms = waitFor([&] { return drawnWindow(d, "Save") != None; }, start);
        if (std::getenv("BENCH_CPU"))
            std::fprintf(stderr, "save %.0f ms: program %.0f, X %.0f, wm %.0f ms CPU\n", ms, cpuOf(pid) - cpu0,
                         cpuOf(d.server) - x0, cpuOf(d.windowManager) - wm0);
        if (ms >= 0) {
            d.key(XK_Escape);
            waitFor([&] { return drawnWindow(d, "Save") == None; }, Clock::now(), 10000);
        }
    }
    end(pid);
    return ms;
}

// Ctrl+I: from the key to the Info window on screen.
double infoTrial(Setup& s, const std::string& program)
{
    Desktop& d = *s.desktop;
    pid_t pid = -1;
    int mx = 0, my = 0;
    double ms = -1;
    if (launchToFirstLook(s, program, s.jpeg, &pid, &mx, &my) != None) {
        // The pointer rests over the picture, so that the key goes where the user looks.
        d.fakeMotion(d.display, -1, mx - 100, my - 100, CurrentTime);
        XSync(d.display, False);
        const double cpu0 = cpuOf(pid), x0 = cpuOf(d.server), wm0 = cpuOf(d.windowManager);
        const Clock::time_point start = Clock::now();
        d.key(XK_i, XK_Control_L);
        ms = waitFor([&] { return drawnWindow(d, "Info") != None; }, start);
        if (std::getenv("BENCH_CPU")) std::fprintf(stderr, "info %.0f ms: program %.0f, X %.0f, wm %.0f ms CPU\n", ms, cpuOf(pid) - cpu0, cpuOf(d.server) - x0, cpuOf(d.windowManager) - wm0);
    }
    end(pid);
    return ms;
}

// exec with file to the first window on screen, whatever is in it.
double startTrial(Setup& s, const std::string& program, const QString& file)
{
    Desktop& d = *s.desktop;
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn({program, QFile::encodeName(file).toStdString()}, s.environment);
    double ms = -1;
    if (pid > 0) ms = waitFor([&] { return drawnWindow(d, "") != None; }, start);
    end(pid);
    // The screen is empty again before the next trial.
    waitFor([&] { return d.clients().empty(); }, Clock::now(), 10000);
    return ms;
}

double tiffStartTrial(Setup& s, const std::string& program)
{
    return startTrial(s, program, s.tiff);
}

double bmpStartTrial(Setup& s, const std::string& program)
{
    return startTrial(s, program, s.bmp);
}

double median(std::vector<double> v)
{
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    int runs = 5;
    QString only = QStringLiteral("save,info,start,bmp");
    std::string compare;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = QString::fromLocal8Bit(argv[i + 1]);
        if (std::strcmp(argv[i], "--compare") == 0) compare = argv[i + 1];
    }
    bool apart = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--apart") == 0) apart = true;
    }
    const QString pikselora = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../pikselora"));
    if (!QFileInfo(pikselora).isExecutable()) {
        std::fprintf(stderr, "build pikselora first\n");
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        std::fprintf(stderr, "openbox is not installed (scripts/install-deps installs it)\n");
        return 1;
    }

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("home/.config"));
    QDir(folder.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Setup setup;
    setup.jpeg = folder.filePath(QStringLiteral("camera/photo.jpg"));
    setup.tiff = folder.filePath(QStringLiteral("scan/planar16.tif"));
    QDir().mkpath(QFileInfo(setup.jpeg).absolutePath());
    QDir().mkpath(QFileInfo(setup.tiff).absolutePath());
    const QString camera = QStringLiteral(PIKSELORA_SOURCE_DIR "/tests/data/jpeg_canon_eos_d60_300dpi.jpg");
    if (!writeCameraJpeg(setup.jpeg, camera, 6000, 4000) || !writePlanarTiff(setup.tiff, 6000, 4000)) {
        std::fprintf(stderr, "could not write the pictures\n");
        return 1;
    }
    // A BMP whose header declares a picture far larger than its bytes, stored top to bottom.
    setup.bmp = folder.filePath(QStringLiteral("declared/huge.bmp"));
    QDir().mkpath(QFileInfo(setup.bmp).absolutePath());
    {
        QFile bmp(setup.bmp);
        QDataStream out(&bmp);
        if (!bmp.open(QIODevice::WriteOnly)) return 1;
        out.setByteOrder(QDataStream::LittleEndian);
        const int data = 900000;
        out.writeRawData("BM", 2);
        out << quint32(54 + data) << quint16(0) << quint16(0) << quint32(54) << quint32(40) << qint32(16000)
            << qint32(-16000) << quint16(1) << quint16(24) << quint32(0) << quint32(0) << qint32(2835) << qint32(2835)
            << quint32(0) << quint32(0);
        out.writeRawData(QByteArray(data, '\0').constData(), data);
    }
    std::printf("24-MP JPEG %.1f MB (Exif of a Canon EOS D60), 24-MP 16-bit planar TIFF %.1f MB\n",
                QFileInfo(setup.jpeg).size() / 1e6, QFileInfo(setup.tiff).size() / 1e6);

    Desktop desktop;
    if (!desktop.start()) {
        std::fprintf(stderr, "could not start Xvfb with openbox (and the X test extension)\n");
        desktop.stop();
        return 1;
    }
    setup.desktop = &desktop;
    const std::string home = QFile::encodeName(folder.filePath(QStringLiteral("home"))).toStdString();
    setup.environment = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "DISPLAY=" + desktop.name,
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_CACHE_HOME=" + home + "/.cache",
        "XDG_DATA_HOME=" + home + "/.local/share",
        "XDG_RUNTIME_DIR=" + QFile::encodeName(folder.filePath(QStringLiteral("runtime"))).toStdString(),
        "LANG=C.UTF-8",
        // Nothing is fetched: a map would ask a closed loopback port.
        "PIKSELORA_TILE_URL=http://127.0.0.1:9/{z}/{x}/{y}.png",
    };

    struct Program {
        std::string name, path;
    };
    std::vector<Program> programs = {{"pikselora", QFile::encodeName(pikselora).toStdString()}};
    if (!compare.empty()) programs.push_back({"compared", compare});
    struct Kind {
        QString key;
        const char* title;
        double (*trial)(Setup&, const std::string&);
    };
    std::vector<Kind> kinds = {{QStringLiteral("save"), "Ctrl+S after a crop to the Save dialog, 24-MP JPEG", &saveTrial},
                               {QStringLiteral("info"), "Ctrl+I to the Info window, 24-MP JPEG", &infoTrial},
                               {QStringLiteral("start"), "exec to the first window, 24-MP 16-bit planar TIFF", &tiffStartTrial},
                               {QStringLiteral("bmp"), "exec to the first window, BMP of 0.9 MB declaring 16000 x -16000", &bmpStartTrial}};
    kinds.erase(std::remove_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return !only.split(QLatin1Char(',')).contains(k.key); }),
                kinds.end());

    std::printf("load average at start: %.2f; %d interleaved runs after one warm-up; the load processes run %s\n",
                loadAverage(), runs, apart ? "in a session of their own" : "in the program's session");
    for (const Kind& kind : kinds) {
        std::map<std::string, std::vector<double>> idle, busy;
        std::vector<double> loads;
        for (const Program& p : programs) kind.trial(setup, p.path); // warm-up: files and libraries cached
        for (int round = 0; round < runs; ++round) {
            for (const Program& p : programs) {
                for (const bool loaded : {false, true}) {
                    double ms = -1;
                    {
                        const Load load(loaded, apart);
                        ms = kind.trial(setup, p.path);
                    }
                    loads.push_back(loadAverage());
                    if (ms < 0) {
                        std::fprintf(stderr, "%s: %s did not show it\n", kind.title, p.name.c_str());
                        continue;
                    }
                    (loaded ? busy : idle)[p.name].push_back(ms);
                }
            }
        }
        std::printf("\n%s (load average %.1f-%.1f)\n", kind.title, *std::min_element(loads.begin(), loads.end()),
                    *std::max_element(loads.begin(), loads.end()));
        std::printf("  %-12s %12s %12s %12s %12s %10s\n", "", "idle median", "busy median", "idle max", "busy max",
                    "busy/idle");
        for (const Program& p : programs) {
            const std::vector<double>& i = idle[p.name];
            const std::vector<double>& b = busy[p.name];
            if (i.empty() || b.empty()) continue;
            std::printf("  %-12s %12.1f %12.1f %12.1f %12.1f %10.2f\n", p.name.c_str(), median(i), median(b),
                        *std::max_element(i.begin(), i.end()), *std::max_element(b.begin(), b.end()), median(b) / median(i));
        }
    }
    desktop.stop();
    return 0;
}
