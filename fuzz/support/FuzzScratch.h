#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// The scratch folder of one fuzzing process: the platform's readers and writers take paths, so an
// input is written to a file here before it is read, and writers put their files here. The folder
// lives in memory-backed /dev/shm when there is one and is removed when the process ends normally.
class FuzzScratch {
public:
    // Prepares the process once: the offscreen platform, a quiet Qt, a core application object for
    // the image plug-ins, and the folder.
    static void initialise(int* argc, char*** argv);

    // Writes data to the input file (always the same name, without a suffix, so that readers go by
    // content) and returns its absolute path.
    static QString writeInput(const std::uint8_t* data, std::size_t size);

    // An absolute path in the folder for a file a writer makes; the file is removed first.
    static QString outputPath(const QString& name);

    // The memory the fuzzing process tells the decoder it has: the decoder's own size limit then
    // refuses pictures beyond 64 megapixels before it allocates them, which keeps a run within its
    // memory limit (the process as a whole is held to 3 GiB).
    static constexpr qint64 kAvailableMemory = 768LL << 20;
};

} // namespace fuzzing
