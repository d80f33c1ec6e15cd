#pragma once

#include <QString>

#include <cstddef>
#include <functional>

namespace platform {

// Compresses a stream of equal rows into one zlib stream on the calling thread and the workers of
// the pool: the rows are cut into blocks of about a megabyte, each deflated on its own but primed
// with the last 32 KB of the block before it as its dictionary (so it finds the matches a single
// stream would), ended on a byte boundary with an empty stored block, and not marked last unless
// it is the last. The blocks one after another, behind the zlib header and ahead of the Adler-32
// of every byte (combined from the blocks' own), are one valid zlib stream, which any inflater
// reads back to the same bytes as a stream made on one thread. Only a few blocks are held at a
// time, raw or compressed.
class ParallelDeflate {
public:
    struct Settings {
        int level = 6;                          // zlib's level, 1..9
        int strategy = 1;                       // zlib's strategy (1: Z_FILTERED, as PNG writers use)
        std::size_t blockBytes = 1024 * 1024;   // raw bytes a block, about (whole rows)
        int threads = 0;                        // at most this many at once (0: one a processor)
    };

    // Fills count rows from row first on into rows, rowBytes apart. Called from several threads at
    // once for different rows (a row may be asked for twice: the rows before a block are its
    // dictionary); false when the rows cannot be made, which ends the compression.
    using FillRows = std::function<bool(std::size_t first, std::size_t count, unsigned char* rows)>;
    // Takes the next bytes of the zlib stream, on the calling thread, in order; false ends it.
    using Take = std::function<bool(const unsigned char* bytes, std::size_t size)>;

    // Compresses rowCount rows of rowBytes bytes. True when the whole stream was made and taken;
    // else false, with error saying what failed when it was neither fill nor take.
    static bool compress(std::size_t rowCount, std::size_t rowBytes, const Settings& settings, const FillRows& fill,
                         const Take& take, QString* error = nullptr);
};

} // namespace platform
