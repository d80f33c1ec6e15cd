#include "platform/imaging/DecodeAhead.h"

#include "platform/base/ApplicationStart.h"
#include "platform/base/JobStop.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/PngDecoder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFutureInterface>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform {

namespace {

// What identifies the file a decode read: a file replaced or rewritten since then is decoded again.
struct FileStamp {
    QString path;
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString& path)
    {
        const QFileInfo info(path);
        return {info.absoluteFilePath(), info.size(), info.lastModified()};
    }
    bool operator==(const FileStamp& other) const
    {
        return path == other.path && size == other.size && modified == other.modified;
    }
};

struct Pending {
    FileStamp stamp;
    WorkerPool::Job<DecodedImage> result;
};

std::mutex& slotMutex()
{
    static std::mutex mutex;
    return mutex;
}

// At most one decode ahead; never destroyed, so that no exit-time destructor waits on a decode.
std::optional<Pending>& slot()
{
    static auto* pending = new std::optional<Pending>();
    return *pending;
}

bool serves(const DecodedImage& decoded, const QSize& displaySize)
{
    if (!decoded.reduced) return true;
    if (!displaySize.isValid() || displaySize.isEmpty()) return false;
    const QSize fitted = decoded.fullSize.scaled(displaySize, Qt::KeepAspectRatio);
    return decoded.picture.width() >= fitted.width() && decoded.picture.height() >= fitted.height();
}

// The default resolution of the application's new pictures, once the application object exists;
// see expectApplication().
struct ApplicationResolution {
    std::mutex mutex;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
};

ApplicationResolution& applicationResolution()
{
    static auto* resolution = new ApplicationResolution();
    return *resolution;
}

// Gives picture the default resolution of the application's new pictures once the application
// exists; false when the program ends first.
bool adoptApplicationResolution(QImage* picture)
{
    if (!ApplicationStart::waitUntilMade()) return false;
    ApplicationResolution& resolution = applicationResolution();
    std::unique_lock<std::mutex> lock(resolution.mutex);
    const int x = resolution.dotsPerMeterX, y = resolution.dotsPerMeterY;
    lock.unlock();
    if (x > 0) picture->setDotsPerMeterX(x);
    if (y > 0) picture->setDotsPerMeterY(y);
    return true;
}

// The test seam's hold on decodes ahead.
struct DecodeHold {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

DecodeHold& decodeHold()
{
    static auto* hold = new DecodeHold();
    return *hold;
}

void waitWhileDecodesHeld()
{
    DecodeHold& hold = decodeHold();
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    std::unique_lock<std::mutex> lock(hold.mutex);
    while (hold.held && !JobStop::requested() && std::chrono::steady_clock::now() < end)
        hold.released.wait_for(lock, std::chrono::milliseconds(20));
}

// Waits for a decode nobody takes; what it threw goes with it.
void finish(const WorkerPool::Job<DecodedImage>& job)
{
    if (!job.isValid() || job.cancel()) return;
    try {
        job.wait();
    } catch (...) {
    }
}

} // namespace

void DecodeAhead::start(const QString& path, const QSize& displaySize, Then then)
{
    discard();
    Pending pending{FileStamp::of(path), {}};
    const bool beforeApplication = ApplicationStart::pending();
    // Someone waits for this decode (the first window's paint): a normal job. A reader that comes
    // before a worker has taken it decodes it itself.
    pending.result = WorkerPool::run(
        [path, displaySize, then = std::move(then), beforeApplication] {
            waitWhileDecodesHeld();
            // Begun before the application object exists, the decode may use only this program's
            // own readers: the framework's image plug-ins, to which a damaged PNG or a CMYK or 12-bit
            // JPEG falls back, load through the application's statics, which must not be touched
            // while the application object is being made. Such a file waits for the application
            // object before it is decoded with them.
            DecodedImage decoded = ImageDecoder::decode(
                path, displaySize, beforeApplication ? ImageDecoder::Readers::OwnOnly : ImageDecoder::Readers::All);
            if (decoded.frameworkReadersNeeded) {
                if (!ApplicationStart::waitUntilMade()) return DecodedImage();
                decoded = ImageDecoder::decode(path, displaySize);
            }
            // The program ends: nothing more is made of it.
            if (JobStop::requested()) return DecodedImage();
            // Made before the application existed, the default resolution of a PNG that states none
            // is not yet the one the application gives new pictures.
            bool statesResolution = true;
            if (beforeApplication && !decoded.picture.isNull() && PngDecoder::decodesAlone(path, &statesResolution)
                && !statesResolution && !adoptApplicationResolution(&decoded.picture))
                return DecodedImage();
            if (then) {
                try {
                    then(decoded);
                } catch (...) {
                    // what follows a decode is only a head start; the decode itself stands
                }
            }
            return decoded;
        },
        WorkerPool::Priority::Normal);
    const std::lock_guard<std::mutex> lock(slotMutex());
    slot() = std::move(pending);
}

std::optional<DecodedImage> DecodeAhead::take(const QString& path, const QSize& displaySize)
{
    std::optional<Pending> pending;
    {
        const std::lock_guard<std::mutex> lock(slotMutex());
        if (!slot()) return std::nullopt;
        pending = std::move(slot());
        slot().reset();
    }
    const FileStamp asked = FileStamp::of(path);
    // A decode of another file that is still under way is its own window's, which waits for it
    // (the start opens that window before the decode ends): it stays for that window, and nothing
    // waits for it here.
    if (pending->stamp.path != asked.path && !pending->result.isFinished()) {
        const std::lock_guard<std::mutex> lock(slotMutex());
        if (!slot()) slot() = std::move(pending);
        return std::nullopt;
    }
    // A decode that has ended for another file, or one of this file as it was before a change, is
    // not wanted: dropped when no worker has begun it, else waited for, so that its job ends before
    // we go on. The file is looked at again once the decode is done, so a change while it ran is
    // seen too (and what the decode threw then no longer matters).
    if (!(pending->stamp == asked)) {
        finish(pending->result);
        return std::nullopt;
    }
    DecodedImage decoded;
    std::exception_ptr failure;
    try {
        decoded = pending->result.result();
    } catch (const WorkerPool::JobDropped&) {
        return std::nullopt; // dropped at shutdown
    } catch (...) {
        failure = std::current_exception();
    }
    if (!(pending->stamp == FileStamp::of(path))) return std::nullopt;
    if (failure) std::rethrow_exception(failure);
    if (!serves(decoded, displaySize)) return std::nullopt;
    return decoded;
}

bool DecodeAhead::isPendingFor(const QString& path)
{
    if (path.isEmpty()) return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::lock_guard<std::mutex> lock(slotMutex());
    return slot() && slot()->stamp.path == absolute;
}

bool DecodeAhead::decodesWithoutApplication(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray start = file.read(3);
    if (start.size() == 3 && static_cast<unsigned char>(start[0]) == 0xFF && static_cast<unsigned char>(start[1]) == 0xD8
        && static_cast<unsigned char>(start[2]) == 0xFF)
        return true;
    return PngDecoder::decodesAlone(path);
}

void DecodeAhead::expectApplication()
{
    ApplicationStart::expect();
}

void DecodeAhead::applicationStarted(int defaultDotsPerMeterX, int defaultDotsPerMeterY)
{
    {
        const std::lock_guard<std::mutex> lock(applicationResolution().mutex);
        applicationResolution().dotsPerMeterX = defaultDotsPerMeterX;
        applicationResolution().dotsPerMeterY = defaultDotsPerMeterY;
    }
    ApplicationStart::made();
}

bool DecodeAhead::finished()
{
    const std::lock_guard<std::mutex> lock(slotMutex());
    return !slot() || slot()->result.isFinished();
}

QFuture<void> DecodeAhead::ended()
{
    const std::lock_guard<std::mutex> lock(slotMutex());
    if (slot()) return QFuture<void>(slot()->result.future());
    QFutureInterface<void> none;
    none.reportStarted();
    none.reportFinished();
    return none.future();
}

void DecodeAhead::holdDecodes(bool held)
{
    DecodeHold& hold = decodeHold();
    {
        const std::lock_guard<std::mutex> lock(hold.mutex);
        hold.held = held;
    }
    hold.released.notify_all();
}

void DecodeAhead::discard()
{
    std::optional<Pending> pending;
    {
        const std::lock_guard<std::mutex> lock(slotMutex());
        pending = std::move(slot());
        slot().reset();
    }
    if (pending) finish(pending->result);
}

} // namespace platform
