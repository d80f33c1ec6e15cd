/*
 * Turns metadata byte strings into QStrings. A byte string ends at its first NUL and is read as
 * UTF-8 when it decodes cleanly, else as Latin-1. A separate method reads little-endian UTF-16
 * units.
 */
#include "platform/imaging/MetadataText.h"

#include <QTextCodec>
#include <QtEndian>

namespace platform {

QString MetadataText::decode(const QByteArray& bytes)
{
    QByteArray text = bytes;
    const int nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString decoded = utf8->toUnicode(text.constData(), text.size(), &state);
    // invalidChars counts bad sequences and remainingChars a sequence cut off at the end; either
    // one sends the text to Latin-1, which maps each byte to one character and cannot fail.
    if (state.invalidChars == 0 && state.remainingChars == 0) return decoded;
    return QString::fromLatin1(text);
}

QString MetadataText::decode(const std::string& bytes)
{
    return decode(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
}

QString MetadataText::decodeUtf16LittleEndian(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // A trailing odd byte is ignored, reading stops at the first zero unit, and surrogate pairs
    // are appended as their two units.
    for (int i = 0; i + 1 < bytes.size(); i += 2) {
        const ushort unit = qFromLittleEndian<quint16>(bytes.constData() + i);
        if (unit == 0) break;
        text.append(QChar(unit));
    }
    return text;
}

} // namespace platform
