#include "platform/imaging/IimDatasets.h"

namespace platform {

bool IimDatasets::parse(const QByteArray& block, QList<Dataset>* datasets)
{
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    const qint64 n = block.size();
    qint64 i = 0;
    while (i < n) {
        if (b[i] != 0x1c) {
            // Only zero padding may follow the last dataset.
            for (qint64 j = i; j < n; ++j)
                if (b[j] != 0) return false;
            return true;
        }
        if (n - i < 5) return false;
        Dataset dataset;
        dataset.record = b[i + 1];
        dataset.number = b[i + 2];
        quint64 length = (quint64(b[i + 3]) << 8) | b[i + 4];
        i += 5;
        if (length & 0x8000) {
            // The extended form: the low bits count the bytes of the length that follows.
            const quint64 count = length & 0x7fff;
            if (count == 0 || count > 4 || quint64(n - i) < count) return false;
            length = 0;
            for (quint64 k = 0; k < count; ++k) length = (length << 8) | b[i++];
        }
        if (quint64(n - i) < length) return false;
        dataset.value = block.mid(static_cast<int>(i), static_cast<int>(length));
        i += static_cast<qint64>(length);
        datasets->append(dataset);
    }
    return true;
}

} // namespace platform
