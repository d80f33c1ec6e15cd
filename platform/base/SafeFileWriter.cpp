#include "platform/base/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::atomic<bool>& unnamedAllowed()
{
    static std::atomic<bool> allowed{true};
    return allowed;
}

// The test seam's room per temporary file (-1: the file system's own) and the bytes offered.
std::atomic<qint64>& spaceForTesting()
{
    static std::atomic<qint64> space{-1};
    return space;
}

std::atomic<qint64>& bytesOffered()
{
    static std::atomic<qint64> offered{0};
    return offered;
}

// The temporary files this process has open, by device and inode. A lock of our own does not
// keep another writer of this process away where the file system emulates flock() with
// process-wide record locks (NFS), so the cleaning also skips these.
class OpenTemporaries {
public:
    static OpenTemporaries& instance()
    {
        static OpenTemporaries registry;
        return registry;
    }
    void add(int fd)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        files_.insert({st.st_dev, st.st_ino});
    }
    void remove(int fd)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        files_.erase({st.st_dev, st.st_ino});
    }
    bool contains(const struct stat& st)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.count({st.st_dev, st.st_ino}) != 0;
    }

private:
    std::mutex mutex_;
    std::set<std::pair<dev_t, ino_t>> files_;
};

// What marks a hidden temporary file as ours: ".NAME" + this + six letters or digits.
const char kMarker[] = ".pikselora-";
const int kMarkerLength = sizeof kMarker - 1;
const int kRandomLength = 6;
// The most bytes of the target's name kept in the temporary name, so that the whole name stays
// well within the 255 bytes a file system allows.
const int kMostNameBytes = 200;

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

// A hidden name beside the target, in the same folder so that the final rename stays on one file
// system: "." + the target's name (shortened to whole characters within kMostNameBytes) + the
// marker + random, six characters that mkostemp() or the caller fill in.
QByteArray hiddenName(const QString& folder, const QString& fileName, const QByteArray& random)
{
    QString kept = fileName;
    while (QFile::encodeName(kept).size() > kMostNameBytes) kept.chop(1);
    return QFile::encodeName(folder) + "/." + QFile::encodeName(kept) + kMarker + random;
}

bool isTemporaryName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t tail = kMarkerLength + kRandomLength;
    // A hidden name, a name of at least one byte, the marker and the random characters.
    if (length < 2 + tail || name[0] != '.') return false;
    const char* marker = name + length - tail;
    if (std::strncmp(marker, kMarker, kMarkerLength) != 0) return false;
    for (const char* c = marker + kMarkerLength; *c; ++c) {
        const bool alphanumeric = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!alphanumeric) return false;
    }
    return true;
}

// Removes the temporary files of earlier saves into folder that were killed before they could
// remove their own: regular files of this user with our hidden name that nobody holds locked. A
// writer locks its file from the moment it exists until it is renamed or removed, so a file of a
// save still running is never taken; the lock is held while the file is removed, so a writer that
// meets a file already being removed takes another name.
void removeAbandonedTemporaries(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == user
            && !OpenTemporaries::instance().contains(opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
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

void SafeFileWriter::setSpaceForTesting(qint64 bytes)
{
    spaceForTesting().store(bytes);
    bytesOffered().store(0);
}

qint64 SafeFileWriter::bytesOfferedForTesting()
{
    return bytesOffered().load();
}

bool SafeFileWriter::open()
{
    discard();
    error_.clear();
    failed_ = false;
    position_ = 0;
    if (target_.isEmpty()) {
        error_ = QStringLiteral("No file name");
        return false;
    }
    const QFileInfo info(target_);
    if (info.isDir()) {
        error_ = QStringLiteral("The target is a folder");
        return false;
    }
    removeAbandonedTemporaries(info.absolutePath());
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
    // Encoders that open the file by name need /proc; without it the named kind is used.
    const QString byName = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (::access(QFile::encodeName(byName).constData(), W_OK) != 0) {
        ::close(fd);
        return false;
    }
    // Nobody else can reach the file yet; the lock goes with it once it gets a name in linkIn().
    ::flock(fd, LOCK_EX | LOCK_NB);
    OpenTemporaries::instance().add(fd);
    fd_ = fd;
    unnamed_ = true;
    temporary_ = byName;
    return true;
}

bool SafeFileWriter::openNamed(const QString& folder, const QString& fileName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = hiddenName(folder, fileName, QByteArray(kRandomLength, 'X'));
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error_ = systemError(QStringLiteral("Cannot create a file in ") + folder, errno);
            return false;
        }
        // Between its creation and this lock the file is unlocked: a save cleaning the folder
        // just then may take it for abandoned. It removes it holding the lock, so either the lock
        // fails here, or the name no longer leads to this file; both times another name is made.
        struct stat opened;
        struct stat named;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0
            || ::lstat(name.constData(), &named) != 0 || named.st_dev != opened.st_dev
            || named.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        OpenTemporaries::instance().add(fd);
        fd_ = fd;
        unnamed_ = false;
        temporary_ = QFile::decodeName(name);
        return true;
    }
    error_ = QStringLiteral("Cannot create a file in ") + folder;
    return false;
}

QString SafeFileWriter::temporaryPath() const
{
    return temporary_;
}

bool SafeFileWriter::temporaryIsUnnamed() const
{
    return fd_ >= 0 && unnamed_;
}

QString SafeFileWriter::targetPath() const
{
    return target_;
}

bool SafeFileWriter::fail(const QString& what, int err)
{
    if (!failed_) {
        failed_ = true;
        error_ = systemError(what, err);
    }
    return false;
}

bool SafeFileWriter::write(const void* data, qint64 size)
{
    if (!writeAt(position_, data, size)) return false;
    position_ += size;
    return true;
}

bool SafeFileWriter::writeAt(qint64 offset, const void* data, qint64 size)
{
    if (size > 0) bytesOffered().fetch_add(size);
    if (fd_ < 0) {
        if (!failed_) error_ = QStringLiteral("No temporary file is open");
        return false;
    }
    // After the first failure nothing more reaches the file: the content is lost anyway.
    if (failed_) return false;
    if (offset < 0 || size < 0) return fail(QStringLiteral("Cannot write ") + target_, EINVAL);
    qint64 room = size;
    const qint64 space = spaceForTesting().load();
    if (space >= 0) room = std::max<qint64>(0, std::min(size, space - offset));
    const auto* bytes = static_cast<const char*>(data);
    qint64 done = 0;
    while (done < room) {
        const ssize_t n = ::pwrite(fd_, bytes + done, static_cast<size_t>(room - done), static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(QStringLiteral("Cannot write ") + target_, errno);
        }
        if (n == 0) return fail(QStringLiteral("Cannot write ") + target_, ENOSPC);
        done += n;
    }
    if (room < size) return fail(QStringLiteral("Cannot write ") + target_, ENOSPC);
    return true;
}

qint64 SafeFileWriter::readAt(qint64 offset, void* data, qint64 size)
{
    if (fd_ < 0 || offset < 0 || size < 0) return -1;
    auto* bytes = static_cast<char*>(data);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, bytes + done, static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(QStringLiteral("Cannot read back ") + target_, errno);
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

qint64 SafeFileWriter::size() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool SafeFileWriter::resize(qint64 size)
{
    if (fd_ < 0) {
        if (!failed_) error_ = QStringLiteral("No temporary file is open");
        return false;
    }
    if (failed_) return false;
    const qint64 space = spaceForTesting().load();
    if (size < 0) return fail(QStringLiteral("Cannot write ") + target_, EINVAL);
    if (space >= 0 && size > space) return fail(QStringLiteral("Cannot write ") + target_, ENOSPC);
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) return fail(QStringLiteral("Cannot write ") + target_, errno);
    }
    position_ = size;
    return true;
}

bool SafeFileWriter::failed() const
{
    return failed_;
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
        const QByteArray suffix = QByteArray::number(static_cast<qulonglong>(random() % 0x1000000), 16).rightJustified(6, '0');
        const QByteArray name = hiddenName(info.absolutePath(), info.fileName(), suffix);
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
    if (failed_) {
        // error_ already says which write failed.
        discard();
        return false;
    }
    error_.clear();
    if (fd_ < 0) {
        error_ = QStringLiteral("No temporary file is open");
        return false;
    }
    const QByteArray dst = QFile::encodeName(target_);
    struct stat existing;
    const mode_t mode = ::stat(dst.constData(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
    // Late write errors of a full disk can first show up here.
    if (::fsync(fd_) != 0) {
        error_ = systemError(QStringLiteral("Cannot write ") + target_, errno);
        discard();
        return false;
    }
    ::fchmod(fd_, mode);

    QByteArray named = QFile::encodeName(temporary_);
    if (unnamed_ && !linkIn(&named)) {
        discard();
        return false;
    }
    if (::rename(named.constData(), dst.constData()) != 0) {
        error_ = systemError(QStringLiteral("Cannot replace ") + target_, errno);
        if (unnamed_) ::unlink(named.constData());
        discard();
        return false;
    }
    // The file is the target now: only the descriptor (and with it the lock) goes.
    temporary_.clear();
    closeDescriptor();

    // Make the rename itself durable.
    const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void SafeFileWriter::closeDescriptor()
{
    if (fd_ < 0) return;
    OpenTemporaries::instance().remove(fd_);
    ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
}

void SafeFileWriter::discard()
{
    // A named file is removed while it is still locked, so that no other save takes it meanwhile;
    // an unnamed one goes with its last descriptor.
    if (fd_ >= 0 && !unnamed_ && !temporary_.isEmpty()) ::unlink(QFile::encodeName(temporary_).constData());
    closeDescriptor();
    temporary_.clear();
    position_ = 0;
}

QString SafeFileWriter::errorText() const
{
    return error_;
}

} // namespace platform
