#include "platform/imaging/DecodeAhead.h"

#include "platform/imaging/PngDecoder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <future>
#include <mutex>
#include <system_error>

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
    std::future<DecodedImage> result;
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

} // namespace

void DecodeAhead::start(const QString& path, const QSize& displaySize, Then then)
{
    discard();
    Pending pending{FileStamp::of(path), {}};
    try {
        pending.result = std::async(std::launch::async, [path, displaySize, then = std::move(then)] {
            DecodedImage decoded = ImageDecoder::decode(path, displaySize);
            if (then) {
                try {
                    then(decoded);
                } catch (...) {
                    // what follows a decode is only a head start; the decode itself stands
                }
            }
            return decoded;
        });
    } catch (const std::system_error&) {
        return; // no thread to spare: the import decodes as usual
    }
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
    // Waiting here also when the decode is not wanted: its thread then ends before we go on. The
    // file is looked at once the decode is done, so a change while it ran is seen too.
    pending->result.wait();
    if (!(pending->stamp == FileStamp::of(path))) return std::nullopt;
    DecodedImage decoded = pending->result.get();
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

bool DecodeAhead::finished()
{
    const std::lock_guard<std::mutex> lock(slotMutex());
    return !slot() || slot()->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void DecodeAhead::discard()
{
    std::optional<Pending> pending;
    {
        const std::lock_guard<std::mutex> lock(slotMutex());
        pending = std::move(slot());
        slot().reset();
    }
    if (pending && pending->result.valid()) pending->result.wait();
}

} // namespace platform
