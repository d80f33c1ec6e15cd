#include "platform/imaging/QuietImageWarnings.h"

#include <QLatin1String>
#include <QString>

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

// How many objects live on this thread.
thread_local int quietDepth = 0;

std::atomic<QtMessageHandler> previousHandler{nullptr};

bool isImageCategory(const char* category)
{
    if (!category) return false;
    const QLatin1String name(category);
    return name.startsWith(QLatin1String("qt.gui.imageio")) || name.startsWith(QLatin1String("qt.imageformats"))
           || name.startsWith(QLatin1String("kf.imageformats")) || name.startsWith(QLatin1String("kf5.kimageformats"));
}

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool minor = type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg;
    if (minor && (quietDepth > 0 || isImageCategory(context.category))) return;
    if (QtMessageHandler previous = previousHandler.load()) previous(type, context, message);
}

// libtiff's errors: dropped on a quiet thread, else printed as libtiff's own handler prints them.
void tiffError(const char* module, const char* fmt, va_list ap)
{
    if (quietDepth > 0) return;
    if (module) std::fprintf(stderr, "%s: ", module);
    std::vfprintf(stderr, fmt, ap);
    std::fprintf(stderr, ".\n");
}

} // namespace

void QuietImageWarnings::installProcessWide()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        previousHandler.store(qInstallMessageHandler(filterMessage));
    });
    // Set every time: GraphicsMagick installs its own libtiff handlers while it reads a TIFF.
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
    TIFFSetErrorHandler(tiffError);
}

QuietImageWarnings::QuietImageWarnings()
{
    installProcessWide();
    ++quietDepth;
}

QuietImageWarnings::~QuietImageWarnings()
{
    --quietDepth;
    installProcessWide();
}

} // namespace platform
