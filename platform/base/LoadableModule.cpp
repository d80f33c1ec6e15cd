/*
 * Loads this program's module by trying candidate paths in order and returns the address of the
 * named function from the first one that loads and exports it, collecting loader messages for the
 * caller.
 */
#include "platform/base/LoadableModule.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

namespace platform {

void* LoadableModule::entry(const QString& fileName, const QString& installDir, const QString& buildPath,
                            const char* entryName, QString* error)
{
    // When /proc/self/exe cannot be resolved, this is empty, and only buildPath is tried.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString folder = QFileInfo(executable).absolutePath();
    QStringList candidates;
    if (!executable.isEmpty()) {
        candidates << folder + QLatin1Char('/') + fileName;
        candidates << folder + QStringLiteral("/../") + installDir + QLatin1Char('/') + fileName;
    }
    candidates << buildPath;
    QString errors;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) continue;
        // Kept for the life of the process: a module is never unloaded.
        void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            errors += QString::fromLocal8Bit(dlerror()) + QLatin1Char('\n');
            continue;
        }
        // A module that loads but lacks entryName stays loaded and adds nothing to errors, so the
        // search moves on.
        if (void* function = dlsym(module, entryName)) return function;
    }
    if (error) *error = errors.trimmed();
    return nullptr;
}

} // namespace platform
