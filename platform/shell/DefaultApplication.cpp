#include "platform/shell/DefaultApplication.h"

#include "platform/base/SystemLog.h"

#include <QCoreApplication>
#include <QList>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace platform {

namespace {

std::function<void(const QString&)>& openerSlot()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

std::function<QString(const QString&)>& querySlot()
{
    static std::function<QString(const QString&)> query;
    return query;
}

constexpr int kQueryTimeoutMs = 3000;

// Types whose default application runs the file. Script types inherit application/x-executable
// in the MIME database; the rest are named here.
const QStringList& runnableTypes()
{
    static const QStringList types = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/vnd.microsoft.portable-executable"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/vnd.flatpak.repo"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
    };
    return types;
}

bool isRunnable(const QMimeType& type)
{
    for (const QString& name : runnableTypes()) {
        if (type.inherits(name)) return true;
    }
    return false;
}

void logNoAnswer(const QString& mimeType)
{
    SystemLog::write(SystemLog::kWarning,
                     QStringLiteral("(Warning) The desktop's helper xdg-mime did not answer within %1 s which "
                                    "application opens %2; it was stopped.")
                         .arg(kQueryTimeoutMs / 1000)
                         .arg(mimeType));
}

// Gives target to the opener (the desktop's, or a test's); whether it took it.
bool handOver(const QString& target)
{
    if (openerSlot()) {
        openerSlot()(target);
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

// The hand-overs under way: the queries of the desktop that have not answered yet. A hand-over
// ends with the program: once it quits (endPending), no file is handed over any more.
struct Pending {
    QList<QPointer<QProcess>> queries;
    // Counts the quits: a hand-over asked for before the last one is not begun any more.
    int quits = 0;
};

Pending& pending()
{
    static Pending p;
    return p;
}

// Asks `xdg-mime query default` for the default application of type without blocking the thread,
// then hands target over unless that application is this one. A helper that has not answered
// within the time limit is stopped and logged, and the file is handed over as when the desktop
// names no application.
void askDesktop(const QString& type, const QString& target)
{
    // Owned by the application until it ends, so that a query still running at quit (a helper the
    // time limit stopped, whose end was not seen yet) goes with it.
    auto* query = new QProcess(QCoreApplication::instance());
    pending().queries.removeAll(nullptr);
    pending().queries.append(query);
    auto* limit = new QTimer(query);
    limit->setSingleShot(true);
    limit->setInterval(kQueryTimeoutMs);
    auto decided = std::make_shared<bool>(false);
    const auto decide = [decided, target](const QString& answer) {
        if (*decided) return;
        *decided = true;
        if (answer.trimmed() != DefaultApplication::ownDesktopFile()) handOver(target);
    };
    QObject::connect(query, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), query,
                     [query, limit, decide](int code, QProcess::ExitStatus status) {
                         limit->stop();
                         const bool answered = status == QProcess::NormalExit && code == 0;
                         decide(answered ? QString::fromLocal8Bit(query->readAllStandardOutput()) : QString());
                         query->deleteLater();
                     });
    QObject::connect(query, &QProcess::errorOccurred, query, [query, limit, decide](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        limit->stop();
        decide(QString());
        query->deleteLater();
    });
    QObject::connect(limit, &QTimer::timeout, query, [query, type, decide] {
        logNoAnswer(type);
        decide(QString());
        // The stopped helper's end deletes the query (finished follows the kill).
        query->kill();
    });
    query->setProgram(QStringLiteral("xdg-mime"));
    query->setArguments({QStringLiteral("query"), QStringLiteral("default"), type});
    query->setStandardInputFile(QProcess::nullDevice());
    limit->start();
    query->start(QIODevice::ReadOnly);
}

} // namespace

bool DefaultApplication::isSafeToHandOver(const QString& path)
{
    if (path.isEmpty()) return false;
    // A link is judged by the file it leads to, and that file is what is handed over.
    const QFileInfo info(QFileInfo(path).canonicalFilePath());
    if (info.filePath().isEmpty() || !info.isFile()) return false;
    const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
                                          | QFileDevice::ExeOther;
    if (info.permissions() & exec) return false;
    // Both the name and the content must pass: a launcher named like a picture is still a launcher.
    const QMimeDatabase db;
    if (isRunnable(db.mimeTypeForFile(info, QMimeDatabase::MatchExtension))) return false;
    if (isRunnable(db.mimeTypeForFile(info, QMimeDatabase::MatchContent))) return false;
    return true;
}

QString DefaultApplication::defaultApplicationFor(const QString& mimeType)
{
    if (mimeType.isEmpty()) return QString();
    if (querySlot()) return querySlot()(mimeType).trimmed();
    // A fixed program with its arguments: no shell reads the type's name.
    QProcess query;
    query.setProgram(QStringLiteral("xdg-mime"));
    query.setArguments({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(QIODevice::ReadOnly);
    if (!query.waitForStarted(kQueryTimeoutMs)) return QString();
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        logNoAnswer(mimeType);
        query.kill();
        query.waitForFinished(kQueryTimeoutMs);
        return QString();
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return QString();
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

QString DefaultApplication::ownDesktopFile()
{
    QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty()) name = QStringLiteral("pikselora");
    if (!name.endsWith(QLatin1String(".desktop"))) name += QStringLiteral(".desktop");
    return name;
}

bool DefaultApplication::open(const QString& path)
{
    if (!isSafeToHandOver(path)) return false;
    const QString target = QFileInfo(path).canonicalFilePath();
    // The type as the desktop's opener judges it, by content and name.
    const QString type = QMimeDatabase().mimeTypeForFile(target).name();
    QCoreApplication* app = QCoreApplication::instance();
    if (querySlot() || type.isEmpty() || !app) {
        if (defaultApplicationFor(type) == ownDesktopFile()) return false;
        return handOver(target);
    }
    // The desktop's helper is asked without waiting for it, on the thread of the event loop: a
    // helper that hangs must not freeze the windows. The hand-overs end with the program.
    static bool watching = false;
    if (!watching) {
        watching = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { DefaultApplication::endPending(); });
    }
    const int quits = pending().quits;
    QMetaObject::invokeMethod(
        app,
        [target, type, quits] {
            if (quits == pending().quits) askDesktop(type, target);
        },
        Qt::QueuedConnection);
    return true;
}

void DefaultApplication::endPending()
{
    ++pending().quits;
    const QList<QPointer<QProcess>> queries = pending().queries;
    pending().queries.clear();
    for (const QPointer<QProcess>& query : queries) {
        if (!query) continue;
        // Its answer no longer hands anything over; the helper is stopped and the query goes.
        query->disconnect();
        query->kill();
        query->waitForFinished(kQueryTimeoutMs);
        query->deleteLater();
    }
}

void DefaultApplication::setOpener(std::function<void(const QString&)> opener)
{
    openerSlot() = std::move(opener);
}

void DefaultApplication::setDefaultApplicationQuery(std::function<QString(const QString&)> query)
{
    querySlot() = std::move(query);
}

} // namespace platform
