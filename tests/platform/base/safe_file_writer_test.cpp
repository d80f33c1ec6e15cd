#include "platform/base/SafeFileWriter.h"
#include "tests/platform/imaging/WriteTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::SafeFileWriter;
using namespace writetest;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(SafeFileWriter, TheTargetChangesOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.bin"));
    ASSERT_TRUE(writeAll(target, "old"));

    SafeFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    EXPECT_EQ(QFileInfo(writer.temporaryPath()).absolutePath(), QFileInfo(target).absolutePath());
    ASSERT_TRUE(writeAll(writer.temporaryPath(), "new"));
    EXPECT_EQ(readAll(target), QByteArray("old"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readAll(target), QByteArray("new"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("file.bin")});
}

TEST(SafeFileWriter, DiscardAndDestructionRemoveTheTemporaryFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.bin"));
    {
        SafeFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        writeAll(writer.temporaryPath(), "partial");
        writer.discard();
        EXPECT_TRUE(writer.temporaryPath().isEmpty());
        EXPECT_FALSE(writer.commit());
        ASSERT_TRUE(writer.open());
        writeAll(writer.temporaryPath(), "partial");
    }
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

TEST(SafeFileWriter, KeepsTheModeOfAnExistingTargetAndUsesTheUmaskForANewOne)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.bin"));
    ASSERT_TRUE(writeAll(existing, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0640), 0);
    SafeFileWriter a(existing);
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(a.commit());
    EXPECT_EQ(modeOf(existing), 0640u);

    const mode_t saved = ::umask(022);
    const QString fresh = dir.filePath(QStringLiteral("fresh.bin"));
    SafeFileWriter b(fresh);
    ASSERT_TRUE(b.open());
    ASSERT_TRUE(b.commit());
    ::umask(saved);
    EXPECT_EQ(modeOf(fresh), 0644u);
}

TEST(SafeFileWriter, ASymbolicLinkStaysAndItsFileIsReplaced)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    ASSERT_TRUE(writeAll(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    SafeFileWriter writer(link);
    ASSERT_TRUE(writer.open());
    writeAll(writer.temporaryPath(), "new");
    ASSERT_TRUE(writer.commit());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new"));
}

TEST(SafeFileWriter, ANameAtTheFileSystemLimitCanBeWritten)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QString(250, QLatin1Char('n')) + QStringLiteral(".jpg"));
    SafeFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    writeAll(writer.temporaryPath(), "new");
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readAll(target), QByteArray("new"));
}

TEST(SafeFileWriter, OpenFailsWhereNoFileCanBeMade)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(writeAll(file, "x"));
    for (const QString& target : {file + QStringLiteral("/below.bin"), dir.filePath(QStringLiteral("missing/x.bin")),
                                  dir.path(), QString()}) {
        SafeFileWriter writer(target);
        EXPECT_FALSE(writer.open()) << target.toStdString();
        EXPECT_FALSE(writer.errorText().isEmpty());
    }
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("plain")});
}

} // namespace
