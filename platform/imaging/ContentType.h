#pragma once

#include <QString>

namespace platform {

// The content type of a file as a uniform type identifier ("public.jpeg", "com.adobe.pdf"), the
// way the desktop's file index names it: from the file's name when its extension is known to
// the MIME database, else from its content.
class ContentType {
public:
    // "" when the file's type is unknown or has no identifier here.
    static QString uniformTypeOf(const QString& path);

    // The identifier for a MIME type name ("image/jpeg" gives "public.jpeg"); "" when none.
    static QString uniformTypeForMimeType(const QString& mimeTypeName);

    // The short name a user knows the file's format by: its extension in capitals ("PSD"), or,
    // for a name without one, the usual extension of its content type; "" when neither is known.
    static QString formatNameOf(const QString& path);
};

} // namespace platform
