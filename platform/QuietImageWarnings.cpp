#include "platform/QuietImageWarnings.h"

#include <exiv2/exiv2.hpp>
#include <tiffio.h>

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
}

QuietImageWarnings::~QuietImageWarnings()
{
    TIFFSetErrorHandler(previousTiffErrorHandler_);
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
    qInstallMessageHandler(previousMessageHandler_);
}

} // namespace platform
