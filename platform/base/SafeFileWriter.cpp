#include "platform/base/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<bool>& unnamedAllowed()
{
    static std::atomic<bool> allowed{true};
    return allowed;
}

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

// The path a chain of symbolic links ends at, whether or not a file is there; path itself when it
// is no link. A loop, or a chain longer than the system follows, leaves the last path read.
QString endOfLinks(const QString& path)
{
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QByteArray encoded = QFile::encodeName(current);
        struct stat st;
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(encoded.constData(), target, sizeof target - 1);
        if (n <= 0) break;
        const QString next = QFile::decodeName(QByteArray(target, static_cast<int>(n)));
        current = QDir::cleanPath(QFileInfo(next).isAbsolute() ? next
                                                               : QFileInfo(current).absolutePath() + QLatin1Char('/') + next);
    }
    return current;
}

QString hiddenName(const QString& folder, const QString& fileName, const QString& suffix)
{
    // A hidden name in the same folder, so that the final rename stays on one file system; the
    // target's name is shortened so that the temporary name stays within the file system's limit.
    return folder + QStringLiteral("/.") + fileName.left(64) + suffix;
}

} // namespace

SafeFileWriter::SafeFileWriter(const QString& targetPath)
{
    if (!targetPath.isEmpty()) target_ = endOfLinks(QFileInfo(targetPath).absoluteFilePath());
}

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

void SafeFileWriter::setUnnamedTemporaryFilesAllowed(bool allowed)
{
    unnamedAllowed().store(allowed);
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
    if (unnamedAllowed().load() && openUnnamed(info.absolutePath())) return true;
    if (!error_.isEmpty()) return false;
    return openNamed(info.absolutePath(), info.fileName());
}

// True with the file open; false with error_ set when the folder cannot take a file, or with no
// error when only the unnamed kind is not offered here.
bool SafeFileWriter::openUnnamed(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        // File systems (and kernels) without unnamed files answer with one of these.
        if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS) return false;
        error_ = systemError(QStringLiteral("Cannot create a file in ") + folder, err);
        return false;
    }
    // The encoders open the file by name: without /proc there is none to give them.
    const QString byName = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (::access(QFile::encodeName(byName).constData(), W_OK) != 0) {
        ::close(fd);
        return false;
    }
    unnamedFd_ = fd;
    temporary_ = byName;
    return true;
}

bool SafeFileWriter::openNamed(const QString& folder, const QString& fileName)
{
    QByteArray pattern = QFile::encodeName(hiddenName(folder, fileName, QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = systemError(QStringLiteral("Cannot create a file in ") + folder, errno);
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

bool SafeFileWriter::temporaryIsUnnamed() const
{
    return unnamedFd_ >= 0;
}

QString SafeFileWriter::targetPath() const
{
    return target_;
}

// Gives the unnamed file a hidden name beside the target, through the descriptor's path (linkat on
// the descriptor itself needs a privilege that ordinary users lack).
bool SafeFileWriter::linkIn(QByteArray* linkedName)
{
    const QFileInfo info(target_);
    const QByteArray source = QFile::encodeName(temporary_);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString suffix = QStringLiteral(".%1").arg(random() % 0x1000000, 6, 16, QLatin1Char('0'));
        const QByteArray name = QFile::encodeName(hiddenName(info.absolutePath(), info.fileName(), suffix));
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            *linkedName = name;
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = systemError(QStringLiteral("Cannot create a file in ") + info.absolutePath(), errno);
    return false;
}

bool SafeFileWriter::commit()
{
    error_.clear();
    if (temporary_.isEmpty()) {
        error_ = QStringLiteral("No temporary file is open");
        return false;
    }
    const QByteArray dst = QFile::encodeName(target_);

    const bool unnamed = unnamedFd_ >= 0;
    const int fd = unnamed ? unnamedFd_ : ::open(QFile::encodeName(temporary_).constData(), O_RDONLY | O_CLOEXEC);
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
        if (!unnamed) ::close(fd);
        discard();
        return false;
    }
    ::fchmod(fd, mode);
    if (!unnamed) ::close(fd);

    QByteArray named = QFile::encodeName(temporary_);
    if (unnamed && !linkIn(&named)) {
        discard();
        return false;
    }
    if (::rename(named.constData(), dst.constData()) != 0) {
        error_ = systemError(QStringLiteral("Cannot replace ") + target_, errno);
        if (unnamed) ::unlink(named.constData());
        discard();
        return false;
    }
    if (unnamed) ::close(unnamedFd_);
    unnamedFd_ = -1;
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
    if (unnamedFd_ >= 0) {
        // An unnamed file goes with its last descriptor.
        ::close(unnamedFd_);
        unnamedFd_ = -1;
    } else if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
    }
    temporary_.clear();
}

QString SafeFileWriter::errorText() const
{
    return error_;
}

} // namespace platform
