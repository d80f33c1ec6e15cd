#include "support/TestEnvironment.h"

#include "platform/base/PreferenceStore.h"
#include "platform/base/SystemLog.h"
#include "platform/shell/DefaultApplication.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace testenv {

namespace {
std::unique_ptr<QTemporaryDir>& tempHome()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void prepareProcessEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // Every temporary folder of the tests and of the programs they start lives in the build tree:
    // one that a killed test leaves behind is swept away with the build, never left in /tmp.
    QDir().mkpath(QStringLiteral(PIKSELORA_TEST_TMP));
    qputenv("TMPDIR", QByteArrayLiteral(PIKSELORA_TEST_TMP));
    tempHome() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pikselora-test-XXXXXX"));
    const QString home = tempHome()->path();
    for (const char* sub : {"config", "data", "cache", "runtime"}) QDir(home).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toUtf8());
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The labels ask for "Helvetica". Which face fontconfig gives for it depends on the fonts the
    // machine has (DejaVu Sans, or Nimbus Sans once fonts-urw-base35 is there); drawing and fitting
    // tests measure text, so they always get DejaVu Sans, which the install script brings.
    qputenv("FONTCONFIG_FILE", PIKSELORA_TEST_FONTS_CONF);
}

void installSeams()
{
    platform::MessageBox::setRecorder([](const QString& text) { recorded().messageBoxes << text; });
    platform::MessageBox::setDetailRecorder([](const QString& detail) { recorded().messageDetails << detail; });
    platform::SystemLog::setSink([](int, const QString& line) { recorded().logLines << line; });
    platform::DefaultApplication::setOpener([](const QString& path) { recorded().handedOver << path; });
    // The desktop is not asked for its default applications: none is ours.
    platform::DefaultApplication::setDefaultApplicationQuery([](const QString&) { return QString(); });
    // No real dialog ever opens in a test: unanswered dialogs are cancelled.
    platform::FileDialogs::setAnswerer([](const platform::FileDialogRequest&) { return QString(); });
}

void loadTestFonts()
{
    const QDir fonts(QStringLiteral(PIKSELORA_FIXTURES) + QStringLiteral("/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        if (QFontDatabase::addApplicationFont(fonts.filePath(name)) < 0) {
            qWarning("The test font %s could not be loaded", qPrintable(name));
        }
    }
}

void cleanup()
{
    platform::MessageBox::setRecorder(nullptr);
    platform::MessageBox::setDetailRecorder(nullptr);
    platform::SystemLog::setSink(nullptr);
    platform::DefaultApplication::setOpener(nullptr);
    platform::DefaultApplication::setDefaultApplicationQuery(nullptr);
    tempHome().reset();
}

QString homeDir()
{
    return tempHome() ? tempHome()->path() : QString();
}

void removePreferences()
{
    platform::PreferenceStore::flush();
    QFile::remove(platform::PreferenceStore::filePath());
}

QString fixture(const QString& name)
{
    return QStringLiteral(PIKSELORA_FIXTURES) + QLatin1Char('/') + name;
}

void Recorders::clear()
{
    messageBoxes.clear();
    messageDetails.clear();
    logLines.clear();
    handedOver.clear();
}

Recorders& recorded()
{
    static Recorders r;
    return r;
}

} // namespace testenv
