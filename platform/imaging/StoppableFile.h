#pragma once

#include <QFile>
#include <QString>

namespace platform {

// A file that an image reader reads like any QFile (its name still tells the reader the format),
// except that it reads as ended while the program asks running jobs to stop (JobStop): a reader then
// stops at the row or block it is reading instead of decoding to the end for nobody.
class StoppableFile : public QFile {
public:
    explicit StoppableFile(const QString& path);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
};

} // namespace platform
