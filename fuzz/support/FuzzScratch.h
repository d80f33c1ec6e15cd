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

    // Whether the file's header (as the import's header parser or Qt's image reader sees it)
    // declares a picture beyond kMaxDeclaredPixels. Refusing such files before allocation is the
    // importer's own job; until it does, the harness leaves them out, so that a run stays within
    // its memory limit and finds faults other than the size alone.
    static bool declaresHugePicture(const QString& path);
    static constexpr qint64 kMaxDeclaredPixels = 64LL * 1024 * 1024;
};

} // namespace fuzzing
