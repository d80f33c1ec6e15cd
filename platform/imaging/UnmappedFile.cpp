#include "platform/imaging/UnmappedFile.h"

#include "platform/base/JobStop.h"

#include <algorithm>

namespace platform {

UnmappedFile::UnmappedFile(const QString& path) : file_(path) {}

UnmappedFile::~UnmappedFile() = default;

bool UnmappedFile::open(OpenMode mode)
{
    if (mode & WriteOnly) return false;
    // Unbuffered on both levels: libtiff asks for whole strips, which no buffer would shorten.
    if (!file_.open(ReadOnly | Unbuffered)) return false;
    if (QIODevice::open(ReadOnly | Unbuffered)) return true;
    file_.close();
    return false;
}

void UnmappedFile::close()
{
    QIODevice::close();
    file_.close();
}

bool UnmappedFile::isSequential() const
{
    return false;
}

qint64 UnmappedFile::size() const
{
    return file_.size();
}

bool UnmappedFile::seek(qint64 pos)
{
    return QIODevice::seek(pos) && file_.seek(pos);
}

qint64 UnmappedFile::readData(char* data, qint64 maxSize)
{
    // A reader the program no longer waits for (it is ending) finds the file ending here, and stops
    // at the strip or row it is reading. The end of the file, never an error: libtiff adds a failed
    // read's -1 to the count it has read and clears its strip buffer from one byte before its start.
    // A read that fails for any other reason reads as the end of the file for the same reason.
    if (JobStop::requested()) return 0;
    return std::max<qint64>(file_.read(data, maxSize), 0);
}

qint64 UnmappedFile::writeData(const char*, qint64)
{
    return -1;
}

} // namespace platform
