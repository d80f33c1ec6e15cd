#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace platform {

// Texts from metadata fields, which name no encoding: UTF-8 when the bytes are valid UTF-8,
// else Latin-1 (what older cameras and editors wrote). Cut at the first NUL.
class MetadataText {
public:
    static QString decode(const QByteArray& bytes);
    static QString decode(const std::string& bytes);
};

} // namespace platform
