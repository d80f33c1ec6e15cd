#include "platform/imaging/XmpLayoutFields.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>

namespace platform {

namespace {

const QString kTiffNamespace = QStringLiteral("http://ns.adobe.com/tiff/1.0/");
const QString kExifNamespace = QStringLiteral("http://ns.adobe.com/exif/1.0/");

// The prefixes the packet binds to each namespace URI.
QHash<QString, QSet<QString>> prefixesByNamespace(const QString& packet)
{
    static const QRegularExpression declaration(QStringLiteral("xmlns:([A-Za-z_][A-Za-z0-9_.-]*)\\s*=\\s*(\"|')([^\"']*)\\2"));
    QHash<QString, QSet<QString>> byNamespace;
    QHash<QString, QSet<QString>> byPrefix;
    for (auto it = declaration.globalMatch(packet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        byNamespace[m.captured(3)].insert(m.captured(1));
        byPrefix[m.captured(1)].insert(m.captured(3));
    }
    // A prefix bound to another namespace elsewhere in the packet is ambiguous: left alone.
    for (auto it = byNamespace.begin(); it != byNamespace.end(); ++it) {
        for (auto prefix = it->begin(); prefix != it->end();) {
            if (byPrefix.value(*prefix).size() > 1) prefix = it->erase(prefix);
            else ++prefix;
        }
    }
    return byNamespace;
}

// Sets every value of the property prefix:name in packet to value, in element form
// (<p:Name>6</p:Name>) and attribute form (p:Name="6"); true when a value changed.
bool setProperty(QString& packet, const QString& prefix, const QString& name, const QString& value)
{
    const QString qualified = QRegularExpression::escape(prefix + QLatin1Char(':') + name);
    const QRegularExpression element(QStringLiteral("<%1(\\s[^<>]*[^/<>])?>(\\s*)([^<\\s]*)(\\s*)</%1\\s*>").arg(qualified));
    const QRegularExpression attribute(QStringLiteral("(\\s%1\\s*=\\s*)(\"|')([^\"'<>]*)\\2").arg(qualified));
    bool changed = false;
    // Each value is replaced at its own place, from the end so that earlier places stay where
    // they were found.
    const auto replaceAll = [&](const QRegularExpression& pattern, int group) {
        QList<QRegularExpressionMatch> matches;
        for (auto it = pattern.globalMatch(packet); it.hasNext();) matches << it.next();
        for (int i = matches.size() - 1; i >= 0; --i) {
            const QRegularExpressionMatch& m = matches[i];
            if (m.captured(group) == value) continue;
            packet.replace(m.capturedStart(group), m.capturedLength(group), value);
            changed = true;
        }
    };
    replaceAll(element, 3);
    replaceAll(attribute, 3);
    return changed;
}

} // namespace

QByteArray XmpLayoutFields::fitted(const QByteArray& packet, int width, int height)
{
    // Latin-1 maps every byte to one character and back, so the bytes outside the edited values
    // come back exactly (a NUL among them too: the length is given); the names and digits edited
    // are ASCII.
    QString text = QString::fromLatin1(packet.constData(), packet.size());
    const QHash<QString, QSet<QString>> prefixes = prefixesByNamespace(text);
    const struct {
        const QString& space;
        const char* name;
        QString value;
    } properties[] = {
        {kTiffNamespace, "Orientation", QStringLiteral("1")},
        {kTiffNamespace, "ImageWidth", QString::number(width)},
        {kTiffNamespace, "ImageLength", QString::number(height)},
        {kExifNamespace, "PixelXDimension", QString::number(width)},
        {kExifNamespace, "PixelYDimension", QString::number(height)},
    };
    bool changed = false;
    for (const auto& property : properties) {
        for (const QString& prefix : prefixes.value(property.space))
            changed = setProperty(text, prefix, QLatin1String(property.name), property.value) || changed;
    }
    return changed ? text.toLatin1() : packet;
}

} // namespace platform
