#include "platform/imaging/MetadataText.h"

#include <QTextCodec>

namespace platform {

QString MetadataText::decode(const QByteArray& bytes)
{
    QByteArray text = bytes;
    const int nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString decoded = utf8->toUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0) return decoded;
    return QString::fromLatin1(text);
}

QString MetadataText::decode(const std::string& bytes)
{
    return decode(QByteArray(bytes.data(), static_cast<int>(bytes.size())));
}

} // namespace platform
