/*
 * Loads the GraphicsMagick module once per process and hands out its function table. functions()
 * and preload() share one once_flag, so the first caller runs load() and any other waits for it. A
 * failed load is never retried, and every later functions() throws the message it saved.
 */
#include "platform/imaging/MagickModule.h"

#include "platform/base/Exceptions.h"
#include "platform/base/JobStop.h"
#include "platform/base/LoadableModule.h"

#include <mutex>

namespace platform {

namespace {

const MagickFunctions* loaded = nullptr;
QString loadError;

void load()
{
    using Entry = const MagickFunctions* (*)();
    QString error;
    auto entry = reinterpret_cast<Entry>(LoadableModule::entry(QStringLiteral("libpikselora_magick.so"),
                                                               QStringLiteral(PIKSELORA_MAGICK_INSTALL_DIR),
                                                               QStringLiteral(PIKSELORA_MAGICK_BUILD_PATH),
                                                               "pikselora_magick_functions", &error));
    if (!entry) {
        // An empty error gets a fixed message, so the exception always carries text.
        loadError = error.isEmpty() ? QStringLiteral("The GraphicsMagick module was not found") : error;
        return;
    }
    const MagickFunctions* functions = entry();
    functions->initialize();
    // A program that ends does not wait for a long read (a large TIFF) to finish.
    functions->stopWhen(&JobStop::requested);
    // Set only after both calls above, so functions() never hands out a module that is not yet set
    // up.
    loaded = functions;
}

std::once_flag once;

} // namespace

const MagickFunctions& MagickModule::functions()
{
    std::call_once(once, load);
    if (!loaded) throw GMErrorException(loadError);
    return *loaded;
}

void MagickModule::preload()
{
    std::call_once(once, load);
}

} // namespace platform
