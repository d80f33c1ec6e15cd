#include "platform/base/PreferenceStore.h"

#include <QSettings>
#include <QVariant>

#include <memory>

namespace platform {

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> openSettings()
{
    if (!overridePath().isEmpty()) {
        return std::make_unique<QSettings>(overridePath(), QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Pikselora"), QStringLiteral("Pikselora"));
}
} // namespace

QString PreferenceStore::readText(const QString& key)
{
    auto settings = openSettings();
    const QVariant value = settings->value(key);
    // An INI file holds text, but other software may have stored lists, byte arrays or typed
    // variants (@ByteArray(...), @Variant(...)); those read as absent.
    if (value.type() != QVariant::String) return QString();
    return value.toString();
}

void PreferenceStore::writeText(const QString& key, const QString& value)
{
    auto settings = openSettings();
    settings->setValue(key, value);
    settings->sync();
}

QString PreferenceStore::filePath()
{
    return openSettings()->fileName();
}

void PreferenceStore::setFilePathOverride(const QString& path)
{
    overridePath() = path;
}

} // namespace platform
