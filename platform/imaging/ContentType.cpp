/*
 * Looks up a uniform type identifier for a MIME type name in a fixed table, and finds a file's
 * MIME type with Qt's MIME database. uniformTypeOf goes through uniformTypeForMimeType, so both
 * share the one table and its alias handling. formatNameOf uses only the extension, or the
 * content's preferred suffix for a name without one.
 */
#include "platform/imaging/ContentType.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>

namespace platform {

namespace {

const QHash<QString, QString>& identifiers()
{
    // Built once on the first call. The keys are canonical MIME names, so a caller must resolve
    // aliases before looking one up; value() gives an empty string for any name not listed.
    static const QHash<QString, QString> table = {
        {QStringLiteral("image/jpeg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("image/png"), QStringLiteral("public.png")},
        {QStringLiteral("image/tiff"), QStringLiteral("public.tiff")},
        {QStringLiteral("image/gif"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("image/bmp"), QStringLiteral("com.microsoft.bmp")},
        {QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("com.microsoft.ico")},
        {QStringLiteral("image/webp"), QStringLiteral("org.webmproject.webp")},
        {QStringLiteral("image/heif"), QStringLiteral("public.heic")},
        {QStringLiteral("image/jp2"), QStringLiteral("public.jpeg-2000")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("public.svg-image")},
        {QStringLiteral("image/x-tga"), QStringLiteral("com.truevision.tga-image")},
        {QStringLiteral("image/vnd.adobe.photoshop"), QStringLiteral("com.adobe.photoshop-image")},
        {QStringLiteral("application/pdf"), QStringLiteral("com.adobe.pdf")},
        {QStringLiteral("image/x-eps"), QStringLiteral("com.adobe.encapsulated-postscript")},
        {QStringLiteral("application/postscript"), QStringLiteral("com.adobe.postscript")},
        {QStringLiteral("application/illustrator"), QStringLiteral("com.adobe.illustrator.ai-image")},
        {QStringLiteral("text/plain"), QStringLiteral("public.plain-text")},
    };
    return table;
}

} // namespace

QString ContentType::uniformTypeForMimeType(const QString& mimeTypeName)
{
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(mimeTypeName);
    // Aliases ("image/x-photoshop") lead to the canonical name the table uses.
    const QString name = type.isValid() ? type.name() : mimeTypeName;
    return identifiers().value(name);
}

QString ContentType::uniformTypeOf(const QString& path)
{
    const QFileInfo info(path);
    // A directory or a missing path gives "" without consulting the database.
    if (!info.isFile()) return QString();
    QMimeDatabase db;
    return uniformTypeForMimeType(db.mimeTypeForFile(info, QMimeDatabase::MatchDefault).name());
}

QString ContentType::formatNameOf(const QString& path)
{
    const QFileInfo info(path);
    QString suffix = info.suffix();
    // Only a name without an extension reads the content, so "photo.xyz" gives "XYZ" whatever the
    // file holds. A missing file without an extension, or content with no preferred suffix, gives
    // "".
    if (suffix.isEmpty() && info.isFile()) suffix = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent).preferredSuffix();
    return suffix.toUpper();
}

} // namespace platform
