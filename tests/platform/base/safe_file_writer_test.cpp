#include "platform/base/SafeFileWriter.h"
#include "tests/platform/imaging/WriteTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using platform::SafeFileWriter;
using namespace writetest;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

dev_t deviceOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_dev;
}

// Every case runs with the unnamed temporary files the file system offers and with the named ones
// used where it offers none.
class SafeFileWriterTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SafeFileWriter::setUnnamedTemporaryFilesAllowed(GetParam()); }
    void TearDown() override { SafeFileWriter::setUnnamedTemporaryFilesAllowed(true); }
    static bool unnamed() { return GetParam(); }
};

TEST_P(SafeFileWriterTest, TheTargetChangesOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.bin"));
    ASSERT_TRUE(writeAll(target, "old"));

    SafeFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    EXPECT_EQ(writer.temporaryIsUnnamed(), unnamed());
    if (unnamed()) {
        EXPECT_EQ(deviceOf(writer.temporaryPath()), deviceOf(dir.path()));
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("file.bin")});  // no name until commit
    } else {
        EXPECT_EQ(QFileInfo(writer.temporaryPath()).absolutePath(), QFileInfo(target).absolutePath());
    }
    ASSERT_TRUE(writeAll(writer.temporaryPath(), "new"));
    EXPECT_EQ(readAll(target), QByteArray("old"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readAll(target), QByteArray("new"));
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("file.bin")});
}

TEST_P(SafeFileWriterTest, DiscardAndDestructionRemoveTheTemporaryFile)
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

TEST_P(SafeFileWriterTest, KeepsTheModeOfAnExistingTargetAndUsesTheUmaskForANewOne)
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

TEST_P(SafeFileWriterTest, ASymbolicLinkStaysAndItsFileIsReplaced)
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

TEST_P(SafeFileWriterTest, ANameAtTheFileSystemLimitCanBeWritten)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QString(250, QLatin1Char('n')) + QStringLiteral(".jpg"));
    SafeFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    writeAll(writer.temporaryPath(), "new");
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readAll(target), QByteArray("new"));
}

TEST_P(SafeFileWriterTest, OpenFailsWhereNoFileCanBeMade)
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

TEST_P(SafeFileWriterTest, ADanglingSymbolicLinkStaysAndTheFileItNamesIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    const QString chained = dir.filePath(QStringLiteral("chained.bin"));
    // Relative targets, as links usually are: they are read from the link's own folder.
    ASSERT_EQ(::symlink("sub/missing.bin", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("link.bin", QFile::encodeName(chained).constData()), 0);

    SafeFileWriter writer(chained);
    EXPECT_EQ(writer.targetPath(), dir.filePath(QStringLiteral("sub/missing.bin")));
    ASSERT_TRUE(writer.open());
    writeAll(writer.temporaryPath(), "new");
    ASSERT_TRUE(writer.commit());
    EXPECT_TRUE(QFileInfo(chained).isSymLink());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("sub/missing.bin"))), QByteArray("new"));
    EXPECT_EQ(readAll(chained), QByteArray("new"));
    EXPECT_EQ(folderEntries(dir.filePath(QStringLiteral("sub"))), QStringList{QStringLiteral("missing.bin")});
}

INSTANTIATE_TEST_SUITE_P(Modes, SafeFileWriterTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Unnamed" : "Named");
                         });

// A save killed midway: an unnamed temporary file disappears with the process.
TEST(SafeFileWriterDeathTest, AKilledWriteLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.bin"));
    ASSERT_TRUE(writeAll(target, "old"));
    {
        SafeFileWriter probe(target);
        ASSERT_TRUE(probe.open());
        if (!probe.temporaryIsUnnamed()) GTEST_SKIP() << "the file system offers no unnamed files";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            SafeFileWriter writer(target);
            if (!writer.open()) std::_Exit(1);
            writeAll(writer.temporaryPath(), QByteArray(1 << 20, 'x'));
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("file.bin")});
    EXPECT_EQ(readAll(target), QByteArray("old"));
}

} // namespace
