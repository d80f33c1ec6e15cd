// A file the program cannot read reaches the desktop's opener: the real program, started with the
// file on its command line on an X server of the test's own (Qt's xcb platform, as on a desktop),
// asks the desktop's helper which application opens the file's type (`xdg-mime query default`) and
// hands the file to the desktop's opener (`xdg-open`). Both helpers are scripts of the test's own in
// front of PATH that write down how they were called; nothing else is opened.
#include "support/OnDisplay.h"
#include "support/OwnXServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Writes an executable shell script.
bool writeScript(const QString& path, const QByteArray& body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    script.write("#!/bin/sh\n" + body);
    script.close();
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(HandOverOnX11, AFileTheProgramCannotReadReachesTheDesktopsOpener)
{
    testenv::OwnXServer server;
    ASSERT_FALSE(server.name().isEmpty()) << "no X server of the test's own (Xvfb)";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString asked = dir.filePath(QStringLiteral("xdg-mime.called"));
    const QString opened = dir.filePath(QStringLiteral("xdg-open.called"));
    // The desktop names another application for the type; the opener records what it is given.
    ASSERT_TRUE(writeScript(bin + QStringLiteral("/xdg-mime"),
                            "echo \"$*\" >> '" + QFile::encodeName(asked) + "'\necho other-viewer.desktop\n"));
    ASSERT_TRUE(writeScript(bin + QStringLiteral("/xdg-open"), "echo \"$*\" >> '" + QFile::encodeName(opened) + "'\n"));

    // Named like a picture, holding text: no reader takes it.
    const QString unreadable = dir.filePath(QStringLiteral("not really a picture.jpg"));
    {
        QFile file(unreadable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("This is a letter, not a photograph.\n");
    }
    const QString config = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/cache")));

    testenv::OnDisplay program(server.name(), config);
    program.setEnvironmentValue(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    // No desktop is named: Qt hands documents to xdg-open, as on a desktop without an opener of
    // its own.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        program.removeEnvironmentValue(QString::fromLatin1(name));
    program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.process().start(QStringLiteral(PIKSELORA_BINARY), {unreadable});
    ASSERT_TRUE(program.process().waitForStarted(10000));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readAll(opened).contains('\n') || program.process().state() == QProcess::NotRunning; },
        60000 * testenv::timeScale()));
    const QString url = QUrl::fromLocalFile(QFileInfo(unreadable).canonicalFilePath()).toString(QUrl::FullyEncoded);
    EXPECT_EQ(readAll(opened).toStdString(), url.toStdString() + '\n');
    EXPECT_TRUE(readAll(asked).startsWith("query default ")) << readAll(asked).toStdString();
    // The program stays, with its empty window, until the session ends.
    EXPECT_EQ(program.process().state(), QProcess::Running);
}

} // namespace
