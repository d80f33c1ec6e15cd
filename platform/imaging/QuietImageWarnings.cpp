#include "platform/imaging/QuietImageWarnings.h"

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

QtMessageHandler& previousHandlerSlot()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Critical and fatal messages still reach whoever handled them before; the rest is dropped.
void dropMinorMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    if (QtMessageHandler previous = previousHandlerSlot()) previous(type, context, message);
}

} // namespace

void QuietImageWarnings::installProcessWide()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
    // Set every time: GraphicsMagick installs its own libtiff handlers while it reads a TIFF.
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
}

QuietImageWarnings::QuietImageWarnings()
{
    installProcessWide();
    previousMessageHandler_ = qInstallMessageHandler(dropMinorMessages);
    // The first object of a nest remembers the handler that was there before any of them.
    if (previousMessageHandler_ != dropMinorMessages) previousHandlerSlot() = previousMessageHandler_;
    previousTiffErrorHandler_ = TIFFSetErrorHandler(nullptr);
    std::fflush(stderr);
    savedStandardError_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStandardError_ >= 0 && sink >= 0) dup2(sink, STDERR_FILENO);
    if (sink >= 0) close(sink);
}

QuietImageWarnings::~QuietImageWarnings()
{
    std::fflush(stderr);
    if (savedStandardError_ >= 0) {
        dup2(savedStandardError_, STDERR_FILENO);
        close(savedStandardError_);
    }
    TIFFSetErrorHandler(previousTiffErrorHandler_);
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
    qInstallMessageHandler(previousMessageHandler_);
}

} // namespace platform
