#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>

namespace platform {

// A file that image readers read with plain reads and cannot map into memory. Qt's TIFF reader
// maps a plain file whole, and every page of the mapping it touches counts as the process's
// resident memory beside the decoded picture (a 300 MB scan adds 300 MB to the peak); read through
// this device, libtiff reads each strip into a buffer of its own instead, in about the same time.
// Read-only. While the program asks running jobs to stop (JobStop) the file reads as ended.
class UnmappedFile : public QIODevice {
public:
    explicit UnmappedFile(const QString& path);
    ~UnmappedFile() override;

    // Opens the file for reading (any write mode fails).
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QFile file_;
};

} // namespace platform
