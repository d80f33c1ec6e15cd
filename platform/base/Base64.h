#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

class Base64 {
public:
    // Base64 text of data with a line feed after every lineLength characters (none after the last).
    static QString encode(const QByteArray& data, int lineLength = 76);
    // Decodes Base64 text, ignoring line breaks and other white space.
    static QByteArray decode(const QString& text);
};

} // namespace platform
