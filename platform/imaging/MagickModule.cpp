#include "platform/imaging/MagickModule.h"

#include "platform/base/Exceptions.h"
#include "platform/base/JobStop.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

#include <mutex>

namespace platform {

namespace {

const MagickFunctions* loaded = nullptr;
QString loadError;

// The folders the module is looked for in, in order: the executable's own, the installed library
// folder beside its bin folder, and the build's.
QStringList candidates()
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString folder = QFileInfo(executable).absolutePath();
    const QString name = QStringLiteral("libpikselora_magick.so");
    QStringList paths;
    if (!executable.isEmpty()) {
        paths << folder + QLatin1Char('/') + name;
        paths << folder + QStringLiteral("/../" PIKSELORA_MAGICK_INSTALL_DIR "/") + name;
    }
    paths << QStringLiteral(PIKSELORA_MAGICK_BUILD_PATH);
    return paths;
}

void load()
{
    QString errors;
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path)) continue;
        // Kept for the life of the process: GraphicsMagick is never unloaded.
        void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            errors += QString::fromLocal8Bit(dlerror()) + QLatin1Char('\n');
            continue;
        }
        using Entry = const MagickFunctions* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(module, "pikselora_magick_functions"));
        if (!entry) continue;
        const MagickFunctions* functions = entry();
        functions->initialize();
        // A program that ends does not wait for a long read (a large TIFF) to finish.
        functions->stopWhen(&JobStop::requested);
        loaded = functions;
        return;
    }
    loadError = errors.isEmpty() ? QStringLiteral("The GraphicsMagick module was not found") : errors.trimmed();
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
