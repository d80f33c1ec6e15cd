/*
 * Turns rows into one zlib stream by cutting them into blocks of whole rows and deflating the
 * blocks in waves on the worker pool. Each block is deflated into its own Block, primed with the
 * raw bytes just before it, so the blocks can be made out of order. The calling thread then hands
 * them to take strictly in block order, between the zlib header and the Adler-32 trailer. The
 * running Adler-32 is built from each block's own checksum as it is taken. Only one wave of
 * blocks, raw or compressed, is alive at a time.
 */
#include "platform/imaging/ParallelDeflate.h"

#include "platform/base/JobStop.h"
#include "platform/base/WorkerPool.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace platform {

namespace {

// deflate's window: the dictionary a block is primed with.
constexpr std::size_t kWindow = 32 * 1024;
// Blocks compressed at once, per thread, before the finished ones are taken.
constexpr int kBlocksPerThread = 2;

// One block's result, written by exactly one worker. It counts only when ok is set, which happens
// at the very end of deflateBlock.
struct Block {
    std::vector<unsigned char> compressed;
    uLong adler = 1;       // Adler-32 of the block's raw bytes
    std::size_t raw = 0;   // its raw bytes
    bool ok = false;
};

// Deflates rows [first, first + count) as one block of the stream: raw deflate, primed with the
// last kWindow bytes of the rows before first, ended with a sync flush (or with the last block's
// end when last).
bool deflateBlock(std::size_t first, std::size_t count, std::size_t rowBytes, bool last,
                  const ParallelDeflate::Settings& settings, const ParallelDeflate::FillRows& fill, Block* block)
{
    // Enough whole rows to cover the window, rounded up and capped at the rows that exist before
    // first. With rowBytes 3000: ceil(32768 / 3000) = 11 rows; with first 5, only 5.
    const std::size_t dictionaryRows = first == 0 ? 0 : std::min(first, (kWindow + rowBytes - 1) / rowBytes);
    std::vector<unsigned char> raw((dictionaryRows + count) * rowBytes);
    // One fill call brings the dictionary rows and the block's rows into one buffer, so the
    // dictionary sits directly in front of data.
    if (!fill(first - dictionaryRows, dictionaryRows + count, raw.data())) return false;
    const unsigned char* data = raw.data() + dictionaryRows * rowBytes;
    const std::size_t size = count * rowBytes;

    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits give raw deflate, with no per-block zlib header or trailer; compress
    // writes those once for the whole stream.
    if (deflateInit2(&z, settings.level, Z_DEFLATED, -15, 8, settings.strategy) != Z_OK) return false;
    // Calls deflateEnd on every return path below, including the failing ones.
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } end{&z};
    if (dictionaryRows > 0) {
        // The last at most kWindow bytes directly before data. With 11 rows of 3000 bytes (33000),
        // that is 32768 bytes, starting 232 bytes into the prefix.
        const std::size_t dictionary = std::min(kWindow, dictionaryRows * rowBytes);
        if (deflateSetDictionary(&z, data - dictionary, static_cast<uInt>(dictionary)) != Z_OK) return false;
    }
    // Sized so the single deflate call below can write the whole block, its flush included,
    // without running out of room.
    block->compressed.resize(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = block->compressed.data();
    z.avail_out = static_cast<uInt>(block->compressed.size());
    // Z_SYNC_FLUSH ends the block on a byte boundary without marking it final, so the next block's
    // bytes can follow it directly. Only the last block uses Z_FINISH, which marks the final
    // block.
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A middle block must have taken all its input in this one call. The last block must have
    // ended the stream.
    if (last ? result != Z_STREAM_END : (result != Z_OK || z.avail_in != 0)) return false;
    block->compressed.resize(block->compressed.size() - z.avail_out);
    // The checksum covers only the block's own bytes, not the dictionary, starting from Adler-32's
    // initial value 1, so compress can chain the blocks with adler32_combine.
    block->adler = adler32(1L, data, static_cast<uInt>(size));
    block->raw = size;
    block->ok = true;
    return true;
}

} // namespace

bool ParallelDeflate::compress(std::size_t rowCount, std::size_t rowBytes, const Settings& settings, const FillRows& fill,
                               const Take& take, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // Empty input fails here; rowBytes 0 would also divide by zero just below.
    if (rowBytes == 0 || rowCount == 0) return fail(QStringLiteral("Nothing to compress"));
    // Whole rows per block, at least one. With 1 MiB and rows of 3000 bytes: 349 rows.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, settings.blockBytes / rowBytes);
    // Rounded up: 1000 rows of 349 give 3 blocks, the last one holding 302 rows.
    const std::size_t blockCount = (rowCount + rowsPerBlock - 1) / rowsPerBlock;
    // Never more threads than blocks, and at least one.
    const int threads = static_cast<int>(std::clamp<std::size_t>(
        settings.threads > 0 ? std::size_t(settings.threads) : std::size_t(WorkerPool::threadCount()), 1, blockCount));

    // The zlib header: deflate with a 32 KB window, the level's class, no dictionary of its own.
    const int levelClass = settings.level <= 1 ? 0 : settings.level <= 5 ? 1 : settings.level == 6 ? 2 : 3;
    unsigned char header[2] = {0x78, static_cast<unsigned char>(levelClass << 6)};
    // Sets the check bits so the two header bytes, read as one big-endian number, are a multiple
    // of 31. At level 6: 0x7880 % 31 = 3, so the second byte becomes 0x80 + 28 = 0x9C, giving
    // 0x789C.
    header[1] = static_cast<unsigned char>(header[1] + 31 - ((header[0] << 8) | header[1]) % 31);
    // A refused take ends the work without an error text.
    if (!take(header, 2)) return false;

    uLong adler = 1;
    // Blocks per wave. Memory is bounded by this many blocks, whatever the row count.
    const std::size_t wave = static_cast<std::size_t>(threads) * kBlocksPerThread;
    std::vector<Block> blocks;
    for (std::size_t firstBlock = 0; firstBlock < blockCount; firstBlock += wave) {
        // Checked only between waves; a wave already started runs to its end.
        if (JobStop::requested()) return fail(QStringLiteral("The program is ending"));
        const std::size_t count = std::min(wave, blockCount - firstBlock);
        blocks.assign(count, Block());
        bool filled = true;
        try {
            WorkerPool::forEach(static_cast<int>(count), threads, [&](int i) {
                const std::size_t index = firstBlock + static_cast<std::size_t>(i);
                const std::size_t first = index * rowsPerBlock;
                const std::size_t rows = std::min(rowsPerBlock, rowCount - first);
                // Each worker writes only its own element of blocks, so the workers need no lock.
                if (!deflateBlock(first, rows, rowBytes, index + 1 == blockCount, settings, fill, &blocks[static_cast<std::size_t>(i)]))
                    blocks[static_cast<std::size_t>(i)].ok = false;
            });
        } catch (const std::bad_alloc&) {
            return fail(QStringLiteral("Not enough memory to compress the picture"));
        } catch (const std::exception&) {
            // Any other exception fails the whole wave through the loop below.
            filled = false;
        }
        for (Block& block : blocks) {
            // Blocks are taken in index order, and the first failed one stops the stream before
            // its bytes.
            if (!filled || !block.ok) return fail(QStringLiteral("The picture could not be compressed"));
            if (!take(block.compressed.data(), block.compressed.size())) return false;
            // adler32_combine needs the second block's length to shift the sums, hence raw.
            adler = adler32_combine(adler, block.adler, static_cast<z_off_t>(block.raw));
            // Frees the block's compressed bytes as soon as they have been taken.
            std::vector<unsigned char>().swap(block.compressed);
        }
    }
    // The Adler-32 of all raw bytes, most significant byte first, as zlib's trailer requires.
    const unsigned char trailer[4] = {static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
                                      static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
    return take(trailer, 4);
}

} // namespace platform
