/*
 * Converts between bytes and Base64 text with Qt's codec, cutting encoded text into lines and
 * dropping white space before decoding.
 */
#include "platform/base/Base64.h"

namespace platform {

QString Base64::encode(const QByteArray& data, int lineLength)
{
    const QString flat = QString::fromLatin1(data.toBase64());
    if (lineLength <= 0) return flat;
    QString out;
    // Room for one line feed per line. For example, 10 characters with lineLength 4 give lines of
    // 4, 4 and 2 characters.
    out.reserve(flat.size() + flat.size() / lineLength + 1);
    for (int i = 0; i < flat.size(); i += lineLength) {
        // A line feed goes before every line but the first.
        if (i > 0) out += QLatin1Char('\n');
        out += flat.mid(i, lineLength);
    }
    return out;
}

QByteArray Base64::decode(const QString& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace()) compact += static_cast<char>(c.toLatin1());
    }
    return QByteArray::fromBase64(compact);
}

} // namespace platform
