#pragma once

// ExifTool as an independent reader of the files the program writes: the tags it reads (with their
// groups, numeric values) and the warnings it has about the file. ExifTool reads the file only.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

namespace exiftool {

// Whether the exiftool program runs here.
inline bool available()
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), {QStringLiteral("-ver")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Every tag exiftool reads, as "Group:Name" with its numeric value (a repeated tag as
// "Group:CopyN:Name"), with the warnings of its validation of the file; empty when exiftool could not
// be run or read nothing.
inline QJsonObject read(const QString& path)
{
    QProcess p;
    const QStringList arguments{QStringLiteral("-j"),     QStringLiteral("-a"),        QStringLiteral("-G1:4"),
                                QStringLiteral("-n"),     QStringLiteral("-all"),      QStringLiteral("-Validate"),
                                QStringLiteral("-Warning"), path};
    p.start(QStringLiteral("exiftool"), arguments);
    if (!p.waitForFinished(120000)) return QJsonObject();
    const QJsonArray all = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

// The warnings in what read() gave ("ExifTool:Warning", "ExifTool:Copy1:Warning"...).
inline QSet<QString> warnings(const QJsonObject& tags)
{
    QSet<QString> found;
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (!it.key().endsWith(QLatin1String(":Warning"))) continue;
        if (it.value().isArray()) {
            for (const QJsonValue& v : it.value().toArray()) found.insert(v.toString());
        } else {
            found.insert(it.value().toString());
        }
    }
    return found;
}

// The bytes of one binary tag ("ICC_Profile"), as "exiftool -b -TAG path" writes them.
inline QByteArray binary(const QString& path, const QString& tag)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-") + tag, path});
    if (!p.waitForFinished(120000)) return QByteArray();
    return p.readAllStandardOutput();
}

} // namespace exiftool
