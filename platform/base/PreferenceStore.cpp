#include "platform/base/PreferenceStore.h"

#include "platform/base/SystemLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <memory>

#include <sys/stat.h>

namespace platform {

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}

QString defaultPath()
{
    // Where QSettings keeps the user-scope INI file of organisation and application "Pikselora".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Pikselora/Pikselora.ini");
}

// Constructing a QSettings parses its file, so one is made only to read or write the file.
std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(PreferenceStore::filePath(), QSettings::IniFormat);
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

QByteArray PreferenceStore::fileStamp(const QString& path, qint64* size, bool* regular)
{
    if (size) *size = 0;
    if (regular) *regular = false;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return QByteArray();
    if (size) *size = static_cast<qint64>(info.st_size);
    if (regular) *regular = S_ISREG(info.st_mode);
    return QByteArray::number(static_cast<qint64>(info.st_size)) + ':' +
           QByteArray::number(static_cast<qint64>(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(static_cast<qint64>(info.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(static_cast<qint64>(info.st_ctim.tv_sec)) + '.' +
           QByteArray::number(static_cast<qint64>(info.st_ctim.tv_nsec)) + ':' +
           QByteArray::number(static_cast<qulonglong>(info.st_ino));
}

void PreferenceStore::refresh()
{
    const QString path = filePath();
    qint64 size = 0;
    bool regular = false;
    const QByteArray stamp = fileStamp(path, &size, &regular);
    if (loadedOnce_ && path == loadedPath_ && stamp == loadedStamp_) return;
    const bool wasIgnored = ignored_ && path == loadedPath_;
    loadedOnce_ = true;
    loadedPath_ = path;
    loadedStamp_ = stamp;
    loaded_.clear();
    // Only a regular file is opened: reading a FIFO would wait for a writer for ever, and a device
    // or a folder is no file of ours either.
    const bool strange = !stamp.isEmpty() && !regular;
    ignored_ = strange || size > kLargestFileBytes;
    if (ignored_) {
        if (!wasIgnored) {
            SystemLog::write(SystemLog::kWarning,
                             strange ? QStringLiteral("(Warning) The preferences file %1 is not a regular file; it is "
                                                      "ignored and left as it is, and the defaults apply.")
                                           .arg(path)
                                     : QStringLiteral("(Warning) The preferences file %1 is %2 bytes, far larger than "
                                                      "Pikselora writes; it is ignored and left as it is, and the "
                                                      "defaults apply.")
                                           .arg(path)
                                           .arg(size));
        }
        return;
    }
    if (stamp.isEmpty()) return; // no file: every key is missing
    // A file that cannot be read (its permissions) gives the defaults, as no file does, and the log
    // says so once, until the file changes.
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            SystemLog::write(SystemLog::kWarning,
                             QStringLiteral("(Warning) The preferences could not be read from %1: %2; the defaults apply.")
                                 .arg(path, probe.errorString()));
            return;
        }
    }
    ++parses_;
    QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        // An INI file holds text, but other software may have stored lists, byte arrays or typed
        // variants (@ByteArray(...), @Variant(...)); those read as absent.
        if (value.type() == QVariant::String) loaded_.insert(key, value.toString());
    }
}

QString PreferenceStore::readText(const QString& key)
{
    PreferenceStore& store = instance();
    const auto it = store.pending_.constFind(key);
    if (it != store.pending_.constEnd()) return it.value();
    store.refresh();
    return store.loaded_.value(key);
}

bool PreferenceStore::fileIgnored()
{
    PreferenceStore& store = instance();
    store.refresh();
    return store.ignored_;
}

int PreferenceStore::parseCount()
{
    return instance().parses_;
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
    // What the file holds now, so that loaded_ with the pending values is the file after the write.
    refresh();
    // A file set aside for its size is never rewritten: the values of this run stay in memory.
    if (ignored_) return true;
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
    if (ok) {
        for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it) loaded_.insert(it.key(), it.value());
        pending_.clear();
        loadedStamp_ = fileStamp(loadedPath_);
    }
    Q_EMIT flushed(ok);
    return ok;
}

bool PreferenceStore::hasPendingWrites()
{
    return !instance().pending_.isEmpty();
}

QString PreferenceStore::filePath()
{
    return overridePath().isEmpty() ? defaultPath() : overridePath();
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
