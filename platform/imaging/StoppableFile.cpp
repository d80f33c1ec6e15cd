#include "platform/imaging/StoppableFile.h"

#include "platform/base/JobStop.h"

namespace platform {

StoppableFile::StoppableFile(const QString& path) : QFile(path) {}

qint64 StoppableFile::readData(char* data, qint64 maxSize)
{
    if (JobStop::requested()) return -1;
    return QFile::readData(data, maxSize);
}

} // namespace platform
