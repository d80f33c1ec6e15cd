#include "platform/imaging/StoppableFile.h"

#include "platform/base/JobStop.h"

namespace platform {

StoppableFile::StoppableFile(const QString& path) : QFile(path) {}

qint64 StoppableFile::readData(char* data, qint64 maxSize)
{
    // The file ends here for a reader the program no longer waits for: the end of the file rather
    // than an error, which some readers mishandle (see UnmappedFile).
    if (JobStop::requested()) return 0;
    return QFile::readData(data, maxSize);
}

} // namespace platform
