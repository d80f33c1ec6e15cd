#pragma once

#include <QIODevice>

namespace platform {

class SafeFileWriter;

// The temporary file of a SafeFileWriter as a sequential, write-only QIODevice, for encoders that
// write to a device (Qt's image writers). Every write goes to the file at once; once one has
// failed, every later write fails as well, so that an encoder stops at its next write, and
// errorString() is the writer's own reason ("No space left on device").
class SafeFileDevice : public QIODevice {
public:
    // file must be open and outlive the device. The device opens itself for writing.
    explicit SafeFileDevice(SafeFileWriter& file);

    bool isSequential() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    SafeFileWriter& file_;
};

} // namespace platform
