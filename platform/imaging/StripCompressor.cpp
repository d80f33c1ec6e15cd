#include "platform/imaging/StripCompressor.h"

#include "platform/base/WorkerPool.h"

#include <QThread>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Strips are handed to the workers in groups of about this many raw bytes, so that a worker's
// turn is long against the cost of taking it.
const std::size_t kGroupBytes = 256 * 1024;
// Groups a worker may finish ahead of the strips already taken, per thread.
const std::uint32_t kGroupsAheadPerThread = 2;
const int kMostThreads = 8;

// One thread's compressors: libdeflate for strips of one row, zlib for longer strips (see the
// class comment), each made once and used for every strip of that thread.
class Deflater {
public:
    explicit Deflater(int level) : level_(level) {}
    ~Deflater()
    {
        if (libdeflate_) libdeflate_free_compressor(libdeflate_);
        if (zlibReady_) deflateEnd(&zlib_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The most bytes compress() may write for size bytes in a strip of rows rows; 0 on failure.
    std::size_t bound(std::size_t size, std::uint32_t rows)
    {
        if (rows == 1) return prepareLibdeflate() ? libdeflate_zlib_compress_bound(libdeflate_, size) : 0;
        return prepareZlib() ? deflateBound(&zlib_, static_cast<uLong>(size)) : 0;
    }

    // Compresses size bytes of a strip of rows rows into out (room for bound() bytes); the number
    // of bytes written, 0 on failure.
    std::size_t compress(const unsigned char* in, std::size_t size, std::uint32_t rows, unsigned char* out,
                         std::size_t room)
    {
        if (rows == 1) {
            if (!prepareLibdeflate()) return 0;
            return libdeflate_zlib_compress(libdeflate_, in, size, out, room);
        }
        if (!prepareZlib() || deflateReset(&zlib_) != Z_OK) return 0;
        zlib_.next_in = const_cast<Bytef*>(in);
        zlib_.avail_in = static_cast<uInt>(size);
        zlib_.next_out = out;
        zlib_.avail_out = static_cast<uInt>(room);
        if (deflate(&zlib_, Z_FINISH) != Z_STREAM_END) return 0;
        return room - zlib_.avail_out;
    }

private:
    bool prepareLibdeflate()
    {
        if (!libdeflate_) libdeflate_ = libdeflate_alloc_compressor(level_);
        return libdeflate_ != nullptr;
    }
    bool prepareZlib()
    {
        if (!zlibReady_) {
            std::memset(&zlib_, 0, sizeof zlib_);
            zlibReady_ = deflateInit(&zlib_, level_) == Z_OK;
        }
        return zlibReady_;
    }

    int level_;
    libdeflate_compressor* libdeflate_ = nullptr;
    z_stream zlib_;
    bool zlibReady_ = false;
};

// The horizontal predictor of 8-bit samples on one row: each byte becomes its difference from
// the byte stride before it (modulo 256), the first stride bytes staying as they are.
void predict(unsigned char* row, std::size_t bytes, std::size_t stride)
{
    for (std::size_t i = bytes; i-- > stride;) row[i] = static_cast<unsigned char>(row[i] - row[i - stride]);
}

// The compressed strips of one group: their bytes one after another, and where each ends.
struct Group {
    std::vector<unsigned char> bytes;
    std::vector<std::size_t> ends;
    bool done = false;
    bool ok = false;
};

class Run {
public:
    Run(const StripCompressor::Layout& layout, const StripCompressor::FillRows& fill)
        : layout_(layout), fill_(fill)
    {
        strips_ = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
        const std::size_t stripBytes = std::max<std::size_t>(1, layout.rowBytes * layout.rowsPerStrip);
        stripsPerGroup_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(kGroupBytes / stripBytes, 1, strips_));
        groupCount_ = (strips_ + stripsPerGroup_ - 1) / stripsPerGroup_;
    }

    std::uint32_t strips() const { return strips_; }
    std::uint32_t groupCount() const { return groupCount_; }

    std::uint32_t firstStrip(std::uint32_t group) const { return group * stripsPerGroup_; }
    std::uint32_t stripsIn(std::uint32_t group) const
    {
        return std::min(stripsPerGroup_, strips_ - firstStrip(group));
    }
    std::uint32_t rowsIn(std::uint32_t strip) const
    {
        return std::min(layout_.rowsPerStrip, layout_.height - strip * layout_.rowsPerStrip);
    }

    // Fills, predicts and compresses the strips of group into out. raw is the thread's buffer for
    // the group's rows. False with error set when compression failed, without it when fill did.
    bool compressGroup(std::uint32_t group, Deflater& deflater, std::vector<unsigned char>& raw, Group& out,
                       QString* error) const
    {
        const std::uint32_t first = firstStrip(group);
        const std::uint32_t count = stripsIn(group);
        const std::uint32_t firstRow = first * layout_.rowsPerStrip;
        std::uint32_t rows = 0;
        for (std::uint32_t s = first; s < first + count; ++s) rows += rowsIn(s);
        raw.resize(static_cast<std::size_t>(rows) * layout_.rowBytes);
        if (!fill_(firstRow, rows, raw.data())) return false;
        if (layout_.predictorStride > 0) {
            for (std::uint32_t r = 0; r < rows; ++r)
                predict(raw.data() + static_cast<std::size_t>(r) * layout_.rowBytes, layout_.rowBytes,
                        static_cast<std::size_t>(layout_.predictorStride));
        }
        std::size_t room = 0;
        for (std::uint32_t s = first; s < first + count; ++s) {
            const std::size_t b = deflater.bound(rowsIn(s) * layout_.rowBytes, rowsIn(s));
            if (b == 0) {
                *error = QStringLiteral("The compressor could not be started");
                return false;
            }
            room += b;
        }
        out.bytes.resize(room);
        out.ends.clear();
        std::size_t in = 0;
        std::size_t at = 0;
        for (std::uint32_t s = first; s < first + count; ++s) {
            const std::size_t size = rowsIn(s) * layout_.rowBytes;
            const std::size_t written =
                deflater.compress(raw.data() + in, size, rowsIn(s), out.bytes.data() + at, out.bytes.size() - at);
            if (written == 0) {
                *error = QStringLiteral("The strips could not be compressed");
                return false;
            }
            in += size;
            at += written;
            out.ends.push_back(at);
        }
        return true;
    }

private:
    StripCompressor::Layout layout_;
    const StripCompressor::FillRows& fill_;
    std::uint32_t strips_ = 0;
    std::uint32_t stripsPerGroup_ = 1;
    std::uint32_t groupCount_ = 0;
};

bool takeGroup(const Run& run, std::uint32_t group, const Group& done, const StripCompressor::TakeStrip& take)
{
    std::size_t start = 0;
    for (std::uint32_t i = 0; i < run.stripsIn(group); ++i) {
        const std::size_t end = done.ends[i];
        if (!take(run.firstStrip(group) + i, done.bytes.data() + start, end - start)) return false;
        start = end;
    }
    return true;
}

const QString kNoMemory = QStringLiteral("Not enough memory to compress the image");

// The threads, the calling one among them, for threads asked (0: the machine's) and groups of strips
// to compress.
int threadsFor(int threads, std::uint32_t groups)
{
    const int n = threads > 0 ? threads : std::min(QThread::idealThreadCount(), kMostThreads);
    return static_cast<int>(std::clamp<std::int64_t>(std::min<std::int64_t>(n, groups), 1, kMostThreads));
}

} // namespace

bool StripCompressor::run(const Layout& layout, int threads, const FillRows& fill, const TakeStrip& take,
                          QString* error)
{
    QString failure;
    if (layout.height == 0 || layout.rowsPerStrip == 0 || layout.rowBytes == 0) return true;
    Run work(layout, fill);
    const int workers = threadsFor(threads, work.groupCount());

    if (workers == 1) {
        try {
            Deflater deflater(layout.level);
            std::vector<unsigned char> raw;
            Group group;
            for (std::uint32_t g = 0; g < work.groupCount(); ++g) {
                if (!work.compressGroup(g, deflater, raw, group, &failure)) {
                    if (error) *error = failure;
                    return false;
                }
                if (!takeGroup(work, g, group, take)) return false;
            }
        } catch (const std::bad_alloc&) {
            if (error) *error = kNoMemory;
            return false;
        }
        return true;
    }

    std::vector<Group> groups;
    try {
        groups.resize(work.groupCount());
    } catch (const std::bad_alloc&) {
        if (error) *error = kNoMemory;
        return false;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t next = 0;   // the next group to compress
    std::uint32_t taken = 0;  // groups whose strips were taken
    bool stop = false;        // a failure anywhere: no further group is begun
    const std::uint32_t ahead = kGroupsAheadPerThread * static_cast<std::uint32_t>(workers);

    // Compresses group g with the thread's own compressor; under lock afterwards, marks it done.
    auto compress = [&](std::uint32_t g, std::unique_ptr<Deflater>& deflater, std::vector<unsigned char>& raw) {
        bool ok = false;
        QString groupError;
        try {
            if (!deflater) deflater = std::make_unique<Deflater>(layout.level);
            ok = work.compressGroup(g, *deflater, raw, groups[g], &groupError);
        } catch (const std::bad_alloc&) {
            groupError = kNoMemory;
        } catch (...) {
            // (An exception must not leave a pool job.)
            groupError = QStringLiteral("The strips could not be compressed");
        }
        std::lock_guard<std::mutex> lock(mutex);
        groups[g].done = true;
        groups[g].ok = ok;
        if (!ok) {
            stop = true;
            if (failure.isEmpty()) failure = groupError;
        }
        changed.notify_all();
    };

    // A helper compresses groups up to a few ahead of the ones taken, then waits for the taking
    // to catch up.
    auto helper = [&]() {
        std::vector<unsigned char> raw;
        std::unique_ptr<Deflater> deflater;
        for (;;) {
            std::uint32_t g = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stop || next >= work.groupCount() || next < taken + ahead; });
                if (stop || next >= work.groupCount()) return;
                g = next++;
            }
            compress(g, deflater, raw);
        }
    };

    // The helpers are jobs of the worker pool. The calling thread never waits for one that has
    // not begun: it compresses whatever group it needs next that nobody has taken, so the strips
    // come out even when every worker is busy elsewhere (a save started from a pool job).
    std::vector<WorkerPool::Job<void>> helpers;
    helpers.reserve(static_cast<std::size_t>(workers - 1));
    for (int i = 1; i < workers; ++i) helpers.push_back(WorkerPool::run(helper));

    bool ok = true;
    std::vector<unsigned char> raw;
    std::unique_ptr<Deflater> deflater;
    for (std::uint32_t g = 0; g < work.groupCount() && ok; ++g) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (groups[g].done || stop) break;
            if (next == g) {
                // Group g is nobody's yet: this thread compresses it.
                const std::uint32_t mine = next++;
                lock.unlock();
                compress(mine, deflater, raw);
                lock.lock();
                continue;
            }
            // Group g is being compressed by a running helper.
            changed.wait(lock);
        }
        if (!groups[g].done || !groups[g].ok) {
            ok = false;
            stop = true;
            changed.notify_all();
            break;
        }
        lock.unlock();
        ok = takeGroup(work, g, groups[g], take);
        // The group's bytes are no longer needed.
        std::vector<unsigned char>().swap(groups[g].bytes);
        lock.lock();
        taken = g + 1;
        if (!ok) stop = true;
        changed.notify_all();
    }
    {
        // A helper that has not begun finds nothing left to do; one that runs is waited for.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (const WorkerPool::Job<void>& job : helpers) {
        if (job.cancel()) continue;
        try {
            job.wait();
        } catch (const WorkerPool::JobDropped&) {
            // dropped unrun when the program shut the pool down
        }
    }
    if (!ok && error) *error = failure;
    return ok;
}

} // namespace platform
