#include "platform/base/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemError(const QString& what, int err)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

mode_t newFileMode()
{
    // The process umask can only be read by setting it; we restore it at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

SafeFileWriter::SafeFileWriter(const QString& targetPath)
{
    const QFileInfo info(targetPath);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();  // empty for a dangling link
        target_ = resolved.isEmpty() ? info.absoluteFilePath() : resolved;
    } else {
        target_ = info.absoluteFilePath();
    }
}

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

bool SafeFileWriter::open()
{
    discard();
    error_.clear();
    if (target_.isEmpty()) {
        error_ = QStringLiteral("No file name");
        return false;
    }
    const QFileInfo info(target_);
    if (info.isDir()) {
        error_ = QStringLiteral("The target is a folder");
        return false;
    }
    // A hidden name in the same folder, so that the final rename stays on one file system; the
    // target's name is shortened so that the temporary name stays within the file system's limit.
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName().left(64)
                                           + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = systemError(QStringLiteral("Cannot create a file in ") + info.absolutePath(), errno);
        return false;
    }
    ::close(fd);
    temporary_ = QFile::decodeName(pattern);
    return true;
}

QString SafeFileWriter::temporaryPath() const
{
    return temporary_;
}

QString SafeFileWriter::targetPath() const
{
    return target_;
}

bool SafeFileWriter::commit()
{
    error_.clear();
    if (temporary_.isEmpty()) {
        error_ = QStringLiteral("No temporary file is open");
        return false;
    }
    const QByteArray tmp = QFile::encodeName(temporary_);
    const QByteArray dst = QFile::encodeName(target_);

    const int fd = ::open(tmp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = systemError(QStringLiteral("Cannot reopen ") + temporary_, errno);
        discard();
        return false;
    }
    struct stat existing;
    const mode_t mode = ::stat(dst.constData(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    // Late write errors of a full disk can first show up here.
    if (::fsync(fd) != 0) {
        error_ = systemError(QStringLiteral("Cannot write ") + temporary_, errno);
        ::close(fd);
        discard();
        return false;
    }
    ::fchmod(fd, mode);
    ::close(fd);

    if (::rename(tmp.constData(), dst.constData()) != 0) {
        error_ = systemError(QStringLiteral("Cannot replace ") + target_, errno);
        discard();
        return false;
    }
    temporary_.clear();

    // Make the rename itself durable.
    const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void SafeFileWriter::discard()
{
    if (temporary_.isEmpty()) return;
    ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
}

QString SafeFileWriter::errorText() const
{
    return error_;
}

} // namespace platform
