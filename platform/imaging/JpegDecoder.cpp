#include "platform/imaging/JpegDecoder.h"

#include "platform/base/JobStop.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/MappedPicture.h"
#include "platform/imaging/PictureSizeLimit.h"

#include <QFile>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <new>

namespace platform {

namespace {

struct ErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf jump;
};

[[noreturn]] void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped: a damaged file still gives what could be decoded.
void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

constexpr int kRowsPerCall = 16;

// Pictures of at least this many bytes get memory of their own (below).
constexpr std::size_t kMappedPictureBytes = std::size_t(8) << 20;
// How much memory the page-faulting helper prepares per call.
constexpr std::size_t kPrefaultChunkBytes = std::size_t(4) << 20;

// libjpeg's decompressor with its error manager; destroyed whatever way the decode ends. The
// error manager is armed in create(), before libjpeg is first called.
struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager errors{};

    Decompressor()
    {
        info.err = jpeg_std_error(&errors.standard);
        errors.standard.error_exit = leaveOnError;
        errors.standard.emit_message = ignoreMessage;
        errors.standard.output_message = ignoreOutput;
    }
    // (libjpeg clears its memory manager first thing in create, so destroying after a failed
    // create is safe.)
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

// The functions that call into libjpeg are kept free of objects with destructors, so that a
// longjmp out of libjpeg skips nothing that needed cleaning up.

// Creates libjpeg's decompressor; an allocation failure there comes back as false.
bool create(Decompressor& d)
{
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&d.info);
    return true;
}

// Reads the header and settles the output: NotHandled for what this decoder does not take.
JpegDecoder::Outcome readHeader(Decompressor& d, const uchar* data, unsigned long size, int scaleDenominator)
{
    if (setjmp(d.errors.jump)) return JpegDecoder::Outcome::NotHandled;
    jpeg_mem_src(&d.info, data, size);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK || d.info.data_precision != 8
        || (d.info.jpeg_color_space != JCS_GRAYSCALE && d.info.jpeg_color_space != JCS_YCbCr
            && d.info.jpeg_color_space != JCS_RGB))
        return JpegDecoder::Outcome::NotHandled;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    d.info.out_color_space = JCS_EXT_BGRX;
#else
    d.info.out_color_space = JCS_EXT_XRGB;
#endif
    if (scaleDenominator > 1) {
        d.info.scale_num = 1;
        d.info.scale_denom = static_cast<unsigned int>(scaleDenominator);
    }
    jpeg_calc_output_dimensions(&d.info);
    return JpegDecoder::Outcome::Decoded;
}

// Decodes the rows into the picture (of the output size); Failed when libjpeg gives up.
JpegDecoder::Outcome readRows(Decompressor& d, QImage& picture)
{
    if (setjmp(d.errors.jump)) return JpegDecoder::Outcome::Failed;
    jpeg_start_decompress(&d.info);
    // libjpeg writes X as 0xFF in the extended formats, which Format_RGB32 requires.
    uchar* const bits = picture.bits();
    const std::size_t bytesPerLine = static_cast<std::size_t>(picture.bytesPerLine());
    JSAMPROW rows[kRowsPerCall];
    while (d.info.output_scanline < d.info.output_height) {
        // A decode the program no longer waits for (it is ending) stops at its next rows.
        if (JobStop::requested()) {
            jpeg_abort_decompress(&d.info);
            return JpegDecoder::Outcome::Failed;
        }
        int count = 0;
        for (; count < kRowsPerCall && d.info.output_scanline + count < d.info.output_height; ++count)
            rows[count] = bits + (d.info.output_scanline + count) * bytesPerLine;
        if (jpeg_read_scanlines(&d.info, rows, static_cast<JDIMENSION>(count)) == 0) break;
    }
    // Rows the library gave nothing for (it normally predicts them itself) are grey.
    for (int y = static_cast<int>(d.info.output_scanline); y < picture.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        std::fill(row, row + picture.width(), qRgb(128, 128, 128));
    }
    jpeg_abort_decompress(&d.info);
    return JpegDecoder::Outcome::Decoded;
}

// A large picture lives in an anonymous mapping of its own, so that its pages can be mapped in
// ahead of the decoder (below) and go back to the system as soon as the last copy of the picture
// goes. Huge pages are not asked for: after other programs have churned memory, the kernel may
// stall for a compaction to find them, which costs more than it saves. Small pictures, and any
// failure here, use the heap.
QImage allocatePicture(int width, int height)
{
    const std::size_t bytesPerLine = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(height);
    if (bytes < kMappedPictureBytes || bytes > static_cast<std::size_t>(INT_MAX))
        return QImage(width, height, QImage::Format_RGB32);
    QImage picture = mappedPicture(width, height, bytes);
    if (picture.isNull()) return QImage(width, height, QImage::Format_RGB32);
    return picture;
}

// Faults the picture's pages in on another core while libjpeg fills the rows: clearing a hundred
// megabytes of fresh memory page by page would otherwise cost the decode a fifth of its time.
// MADV_POPULATE_WRITE only maps pages and never changes their contents, so it may overtake or
// trail the decoder anywhere in the picture. Without the call (older kernels) nothing happens. The
// work is a job of the worker pool at the decoder's own priority; when no worker is free before
// the decode ends, it is dropped and the decoder has faulted the pages in itself.
class PagePrefaulter {
public:
    PagePrefaulter(uchar* begin, std::size_t length)
    {
#ifdef MADV_POPULATE_WRITE
        const std::size_t page = 4096;
        const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(begin) + length) / page * page;
        if (end <= first) return;
        job_ = WorkerPool::run([this, first, end] {
            for (std::uintptr_t at = first; at < end && !stop_.load(std::memory_order_relaxed);) {
                const std::size_t chunk = std::min<std::size_t>(kPrefaultChunkBytes, end - at);
                if (madvise(reinterpret_cast<void*>(at), chunk, MADV_POPULATE_WRITE) != 0) return;
                at += chunk;
            }
        });
#else
        Q_UNUSED(begin);
        Q_UNUSED(length);
#endif
    }
    // The picture's memory may go once this returns: a job that runs is waited for.
    ~PagePrefaulter()
    {
        stop_.store(true, std::memory_order_relaxed);
        if (!job_.isValid() || job_.cancel()) return;
        try {
            job_.wait();
        } catch (const WorkerPool::JobDropped&) {
            // dropped unrun when the program shut the pool down
        }
    }
    PagePrefaulter(const PagePrefaulter&) = delete;
    PagePrefaulter& operator=(const PagePrefaulter&) = delete;

private:
    std::atomic<bool> stop_{false};
    WorkerPool::Job<void> job_;
};

enum class FileRead { Read, Unopened, Failed };

// The file's bytes, read with read() rather than mapped: a file that shrinks while it is read, or
// whose medium fails, then gives a short read or an error instead of a bus error on a page that is
// gone. Failed for a read error or a file too large to hold.
FileRead readWholeFile(const QString& path, QByteArray* contents)
{
    // Non-blocking only for the open: a named pipe must not hold the decoder up (regular files
    // ignore the flag).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FileRead::Unopened;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileRead::Unopened;
    }
    if (info.st_size > static_cast<off_t>(INT_MAX - 1)) {
        ::close(fd);
        return FileRead::Failed;
    }
    QByteArray bytes(static_cast<int>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    bool failed = false;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;  // the file became shorter: what it holds now is decoded
        done += n;
    }
    ::close(fd);
    if (failed) return FileRead::Failed;
    bytes.truncate(static_cast<int>(done));
    *contents = std::move(bytes);
    return FileRead::Read;
}

JpegDecoder::Outcome run(const uchar* data, unsigned long size, QImage* picture, int scaleDenominator)
{
    Decompressor d;
    if (!create(d)) return JpegDecoder::Outcome::Failed;
    JpegDecoder::Outcome outcome = readHeader(d, data, size, scaleDenominator);
    if (outcome != JpegDecoder::Outcome::Decoded) return outcome;
    // A declared size beyond what may be decoded is refused before any pixels are allocated (the
    // whole picture's size, also for a reduced decode).
    if (!PictureSizeLimit::allows(d.info.image_width, d.info.image_height)) return JpegDecoder::Outcome::Failed;
    *picture = allocatePicture(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height));
    if (picture->isNull()) return JpegDecoder::Outcome::Failed;
    {
        const bool large = picture->sizeInBytes() >= static_cast<qsizetype>(kMappedPictureBytes);
        PagePrefaulter prefaulter(picture->bits(), large ? static_cast<std::size_t>(picture->sizeInBytes()) : 0);
        outcome = readRows(d, *picture);
    }
    return outcome;
}

} // namespace

JpegDecoder::Outcome JpegDecoder::decode(const QString& path, QImage* picture, int scaleDenominator)
{
    *picture = QImage();
    QByteArray contents;
    switch (readWholeFile(path, &contents)) {
    case FileRead::Unopened: return Outcome::NotHandled;
    case FileRead::Failed: return Outcome::Failed;
    case FileRead::Read: break;
    }
    const auto* data = reinterpret_cast<const uchar*>(contents.constData());
    if (contents.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return Outcome::NotHandled;
    try {
        const int denominator = scaleDenominator == 2 || scaleDenominator == 4 || scaleDenominator == 8 ? scaleDenominator : 1;
        const Outcome outcome = run(data, static_cast<unsigned long>(contents.size()), picture, denominator);
        if (outcome != Outcome::Decoded) *picture = QImage();
        return outcome;
    } catch (const std::bad_alloc&) {
        *picture = QImage();
        return Outcome::Failed;
    }
}

} // namespace platform
