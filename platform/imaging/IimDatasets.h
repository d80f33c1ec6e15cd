#pragma once

#include <QByteArray>
#include <QList>

namespace platform {

// The datasets of an IPTC (IIM) block as the file stores them: each marker 0x1C, record number,
// dataset number, length (the extended form too) and the value's bytes, read without interpreting
// any value, so that a date or a time keeps its stored digits.
class IimDatasets {
public:
    struct Dataset {
        int record = 0;
        int number = 0;
        QByteArray value;
    };

    // The datasets of block in their order. False when the block is not a run of datasets,
    // optionally followed by zero bytes (the padding some writers add); datasets then holds those
    // read before the fault. A length never reaches beyond the block.
    static bool parse(const QByteArray& block, QList<Dataset>* datasets);
};

} // namespace platform
