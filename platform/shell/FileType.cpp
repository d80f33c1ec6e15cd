/*
 * Matches file names against a type's extensions, builds the filter text for file dialogs and
 * parses stored extension lists.
 */
#include "platform/shell/FileType.h"

#include <QRegularExpression>

namespace platform {

bool FileType::matches(const QString& fileName) const
{
    for (const QString& ext : extensions) {
        if (fileName.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive)) return true;
    }
    return false;
}

QString FileType::dialogFilter() const
{
    QStringList globs;
    for (const QString& ext : extensions) {
        globs << QStringLiteral("*.") + ext;
        // Adds the upper-case glob unless the extension is already upper case: "psd" gives "*.psd
        // *.PSD".
        if (ext.toUpper() != ext) globs << QStringLiteral("*.") + ext.toUpper();
    }
    return QStringLiteral("%1 (%2)").arg(name, globs.join(QLatin1Char(' ')));
}

QStringList FileType::parseExtensions(const QString& text)
{
    QStringList out;
    for (QString part : text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        // ".psd, .tif" yields psd and tif; a lone "." becomes empty and is dropped.
        if (part.startsWith(QLatin1Char('.'))) part.remove(0, 1);
        if (!part.isEmpty()) out << part;
    }
    return out;
}

} // namespace platform
