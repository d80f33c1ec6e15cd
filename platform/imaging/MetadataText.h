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

    // A text stored as 16-bit code units, low byte first, as Windows writes its title, comment,
    // author, keywords and subject fields (UCS-2, or UTF-16 with surrogate pairs). Cut at the first
    // NUL code unit; a lone last byte, which no code unit can hold, is left out.
    static QString decodeUtf16LittleEndian(const QByteArray& bytes);
};

} // namespace platform
