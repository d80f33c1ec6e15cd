#include "platform/base/SafeFileDevice.h"

#include "platform/base/SafeFileWriter.h"

namespace platform {

SafeFileDevice::SafeFileDevice(SafeFileWriter& file) : file_(file)
{
    // Unbuffered: a failed write reaches the encoder with the call that made it.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool SafeFileDevice::isSequential() const
{
    return true;
}

qint64 SafeFileDevice::readData(char*, qint64)
{
    return -1;
}

qint64 SafeFileDevice::writeData(const char* data, qint64 size)
{
    if (file_.write(data, size)) return size;
    setErrorString(file_.errorText());
    return -1;
}

} // namespace platform
