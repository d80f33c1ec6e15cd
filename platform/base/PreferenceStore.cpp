#include "platform/base/PreferenceStore.h"

#include "platform/base/SystemLog.h"

#include <QCoreApplication>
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

QString reasonText(QSettings::Status status, bool writable)
{
    if (!writable) return QStringLiteral("the file or its folder cannot be written");
    switch (status) {
    case QSettings::AccessError: return QStringLiteral("access error");
    case QSettings::FormatError: return QStringLiteral("the file is not in INI format");
    case QSettings::NoError: break;
    }
    return QStringLiteral("unknown error");
}
} // namespace

PreferenceStore::PreferenceStore()
{
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleFlushMs);
    connect(&idle_, &QTimer::timeout, this, [this] { flushPending(); });
}

void PreferenceStore::watchApplication()
{
    // A run that ends through the event loop writes what is still pending. The store may be made
    // before the application object (a test seam set early), so the connection is made on a write.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app == watched_) return;
    watched_ = app;
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { flushPending(); });
}

PreferenceStore& PreferenceStore::instance()
{
    // Never destroyed: its timer must not outlive the application object in a static destructor.
    static PreferenceStore* store = new PreferenceStore();
    return *store;
}

QString PreferenceStore::readText(const QString& key)
{
    const PreferenceStore& store = instance();
    const auto it = store.pending_.constFind(key);
    if (it != store.pending_.constEnd()) return it.value();
    auto settings = openSettings();
    const QVariant value = settings->value(key);
    // An INI file holds text, but other software may have stored lists, byte arrays or typed
    // variants (@ByteArray(...), @Variant(...)); those read as absent.
    if (value.type() != QVariant::String) return QString();
    return value.toString();
}

void PreferenceStore::writeText(const QString& key, const QString& value)
{
    PreferenceStore& store = instance();
    store.watchApplication();
    store.pending_.insert(key, value);
    store.idle_.start();
}

bool PreferenceStore::flush()
{
    return instance().flushPending();
}

bool PreferenceStore::flushPending()
{
    idle_.stop();
    if (pending_.isEmpty()) return true;
    bool ok = false;
    QString fileName;
    {
        auto settings = openSettings();
        fileName = settings->fileName();
        const bool writable = settings->isWritable();
        if (writable) {
            for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it) settings->setValue(it.key(), it.value());
            settings->sync();
        }
        ok = writable && settings->status() == QSettings::NoError;
        if (!ok) {
            SystemLog::write(SystemLog::kWarning, QStringLiteral("(Warning) The preferences could not be saved to %1: %2")
                                                      .arg(fileName, reasonText(settings->status(), writable)));
        }
    }
    // Failed values stay pending, so that reads still see them and the next flush tries again.
    if (ok) pending_.clear();
    Q_EMIT flushed(ok);
    return ok;
}

bool PreferenceStore::hasPendingWrites()
{
    return !instance().pending_.isEmpty();
}

QString PreferenceStore::filePath()
{
    return openSettings()->fileName();
}

void PreferenceStore::setFilePathOverride(const QString& path)
{
    if (overridePath() == path) return;
    flush();
    // Values that could not be written belong to the old file, not to the new one.
    instance().pending_.clear();
    overridePath() = path;
}

} // namespace platform
