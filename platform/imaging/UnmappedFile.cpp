#include "platform/imaging/UnmappedFile.h"

#include "platform/base/JobStop.h"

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
    // A reader the program no longer waits for (it is ending) meets a failed read, and stops at
    // the strip or row it is reading.
    if (JobStop::requested()) return -1;
    return file_.read(data, maxSize);
}

qint64 UnmappedFile::writeData(const char*, qint64)
{
    return -1;
}

} // namespace platform
