#include "support/FuzzScratch.h"

#include "platform/imaging/PictureSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fuzzing {

namespace {

// Both live until the process ends and are never destroyed: libFuzzer leaves through exit(), after
// which Qt's own globals may already be gone. The folder is removed without Qt.
QTemporaryDir* scratchFolder = nullptr;
QCoreApplication* application = nullptr;
std::string scratchPath;

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void FuzzScratch::initialise(int* argc, char*** argv)
{
    if (scratchFolder) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Warnings from the image plug-ins about damaged data are expected by the thousand.
    qInstallMessageHandler(dropMessage);
    platform::PictureSizeLimit::setAvailableMemoryOverride(kAvailableMemory);
    application = new QCoreApplication(*argc, *argv);
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    scratchFolder = new QTemporaryDir(base + QStringLiteral("/pikselora-fuzz-XXXXXX"));
    if (!scratchFolder->isValid()) std::abort();
    scratchFolder->setAutoRemove(false);
    scratchPath = QFile::encodeName(scratchFolder->path()).toStdString();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchPath, ignored);
    });
}

QString FuzzScratch::writeInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = scratchFolder->filePath(QStringLiteral("input"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (size > 0 && file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    file.close();
    return path;
}

QString FuzzScratch::outputPath(const QString& name)
{
    const QString path = scratchFolder->filePath(name);
    QFile::remove(path);
    return path;
}

} // namespace fuzzing
