/*
 * Exercises SafeFileWriter's save contract: a writer opens a temporary file, data goes either
 * through its path or through write and writeAt, and only commit puts it in place of the target,
 * while discard, destruction or a failed write leave the target as it was. The parameterized
 * fixture runs every case twice, once allowing unnamed temporary files and once forcing named
 * ones, and restores both global test switches afterwards. Further cases check that opening a
 * writer removes the abandoned temporary files of earlier killed saves, and that saves running at
 * once in one folder leave each other's temporaries alone. Death tests kill a save in a child
 * process and inspect the folder it shares with the parent.
 */
#include "platform/base/SafeFileWriter.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::SafeFileWriter;
using namespace writetest;

namespace {

// Permission bits including setuid, setgid and sticky; 0 when stat fails, so a missing file never
// matches an expected mode such as 0640.
mode_t modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Device of the file or folder, 0 when stat fails; stat follows links, so a path naming an open
// descriptor reports the device of the file behind it.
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
    // The switch is a static of SafeFileWriter, so it stays set for every writer in the case.
    void SetUp() override { SafeFileWriter::setUnnamedTemporaryFilesAllowed(GetParam()); }
    void TearDown() override
    {
        // Both switches are process-wide, so they go back to their defaults here for the suites
        // below; -1 lifts the space limit a case may have set.
        SafeFileWriter::setUnnamedTemporaryFilesAllowed(true);
        SafeFileWriter::setSpaceForTesting(-1);
    }
    // The cases expect that, when unnamed files are allowed, the file system under QTemporaryDir
    // really offers them.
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
        // An unnamed temporary has no entry in the folder, so being on the folder's device is what
        // shows it can be given the target's name at commit.
        EXPECT_EQ(deviceOf(writer.temporaryPath()), deviceOf(dir.path()));
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("file.bin")});  // no name until commit
    } else {
        // A named temporary sits in the target's own folder, where commit can put it in place
        // without crossing file systems.
        EXPECT_EQ(QFileInfo(writer.temporaryPath()).absolutePath(), QFileInfo(target).absolutePath());
    }
    ASSERT_TRUE(writeAll(writer.temporaryPath(), "new"));
    // Writing through the temporary path must not touch the target before commit.
    EXPECT_EQ(readAll(target), QByteArray("old"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readAll(target), QByteArray("new"));
    // The temporary is consumed by the commit, not left beside the target.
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
        // After discard there is no temporary, so commit fails, while open can start a fresh one
        // on the same writer.
        EXPECT_TRUE(writer.temporaryPath().isEmpty());
        EXPECT_FALSE(writer.commit());
        ASSERT_TRUE(writer.open());
        writeAll(writer.temporaryPath(), "partial");
    }
    // The second temporary goes with the writer's destruction, and since nothing was ever
    // committed the target is never made.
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
    // A commit with nothing written still replaces the file, and the new file takes the old one's
    // 0640 mode.
    EXPECT_EQ(modeOf(existing), 0640u);

    // With umask 022 a new file gets 0666 with the group and other write bits cleared, which is
    // 0644.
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
    // The link itself is kept, and the file it points to gets the new content.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new"));
}

TEST_P(SafeFileWriterTest, ANameAtTheFileSystemLimitCanBeWritten)
{
    QTemporaryDir dir;
    // 250 letters plus ".jpg" make 254 characters, one below the common 255-byte name limit,
    // leaving no room to add a prefix and suffix to the target's name.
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
    // In turn: a path below a regular file, a folder that does not exist, the folder itself, and
    // an empty path.
    for (const QString& target : {file + QStringLiteral("/below.bin"), dir.filePath(QStringLiteral("missing/x.bin")),
                                  dir.path(), QString()}) {
        SafeFileWriter writer(target);
        EXPECT_FALSE(writer.open()) << target.toStdString();
        EXPECT_FALSE(writer.errorText().isEmpty());
    }
    // No failed open leaves a temporary file behind.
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
    // The chain chained.bin, then link.bin, then sub/missing.bin is resolved when the writer is
    // made, each relative link read from its own folder.
    EXPECT_EQ(writer.targetPath(), dir.filePath(QStringLiteral("sub/missing.bin")));
    ASSERT_TRUE(writer.open());
    writeAll(writer.temporaryPath(), "new");
    ASSERT_TRUE(writer.commit());
    EXPECT_TRUE(QFileInfo(chained).isSymLink());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("sub/missing.bin"))), QByteArray("new"));
    EXPECT_EQ(readAll(chained), QByteArray("new"));
    // The temporary was made in sub, the folder of the resolved target, and nothing else is left
    // there.
    EXPECT_EQ(folderEntries(dir.filePath(QStringLiteral("sub"))), QStringList{QStringLiteral("missing.bin")});
}

TEST_P(SafeFileWriterTest, WritesThroughTheWriterReachTheFileAndTheFirstFailureIsKept)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.bin"));
    ASSERT_TRUE(writeAll(target, "old"));
    {
        SafeFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("hello, ", 7));
        ASSERT_TRUE(writer.write("world", 5));
        // write appends and writeAt overwrites in place: "hello, " plus "world" is 12 bytes, and a
        // J at offset 0 gives "Jello, world".
        ASSERT_TRUE(writer.writeAt(0, "J", 1));
        EXPECT_EQ(writer.size(), 12);
        char back[12];
        EXPECT_EQ(writer.readAt(0, back, 12), 12);
        EXPECT_EQ(QByteArray(back, 12), QByteArray("Jello, world"));
        ASSERT_TRUE(writer.commit());
        EXPECT_EQ(readAll(target), QByteArray("Jello, world"));
    }

    // A disk with room for 10 bytes: the write that reaches beyond fails with the system's reason,
    // and so does every later one, however small; the target stays as it was.
    SafeFileWriter::setSpaceForTesting(10);
    SafeFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("12345678", 8));
    // 8 bytes fit in 10, and 8 + 6 = 14 does not.
    EXPECT_FALSE(writer.write("abcdef", 6));
    EXPECT_TRUE(writer.failed());
    EXPECT_TRUE(writer.errorText().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << writer.errorText().toStdString();
    EXPECT_TRUE(writer.errorText().contains(target)) << writer.errorText().toStdString();
    // A single byte fails too, because the first failure is kept.
    EXPECT_FALSE(writer.write("x", 1));
    EXPECT_FALSE(writer.writeAt(0, "x", 1));
    // The tally counts the bytes of all four calls, 8 + 6 + 1 + 1 = 16.
    EXPECT_EQ(SafeFileWriter::bytesOfferedForTesting(), 8 + 6 + 1 + 1);
    SafeFileWriter::setSpaceForTesting(-1);
    // Lifting the limit does not clear the kept failure: commit refuses and still reports ENOSPC.
    EXPECT_FALSE(writer.commit());
    EXPECT_TRUE(writer.errorText().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_EQ(readAll(target), QByteArray("Jello, world"));
    // The failed save's temporary file is gone as well.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("file.bin")});
}

// Saves at once into one folder, each starting while others write: no save takes another's
// temporary file for abandoned, and every file ends up whole.
TEST_P(SafeFileWriterTest, SavesAtOnceIntoOneFolderLeaveEachOtherAlone)
{
    QTemporaryDir dir;
    // first keeps its temporary open while second opens, writes and commits in the same folder, so
    // second's open must not take first's temporary for abandoned.
    SafeFileWriter first(dir.filePath(QStringLiteral("first.bin")));
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(first.write("first", 5));
    {
        SafeFileWriter second(dir.filePath(QStringLiteral("second.bin")));
        ASSERT_TRUE(second.open());
        ASSERT_TRUE(second.write("second", 6));
        ASSERT_TRUE(second.commit());
    }
    ASSERT_TRUE(first.commit()) << first.errorText().toStdString();
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("first.bin"))), QByteArray("first"));

    const int kThreads = 6;
    const int kRounds = 40;
    std::atomic<int> failures{0};
    platform::WorkerPool::forEach(kThreads, kThreads, [&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            // Each thread has its own target, rewritten 40 times with content such as "3/17", and
            // read back right after each commit.
            const QString target = dir.filePath(QStringLiteral("file%1.bin").arg(t));
            const QByteArray content = QByteArray::number(t) + '/' + QByteArray::number(round);
            SafeFileWriter writer(target);
            if (!writer.open() || !writer.write(content.constData(), content.size()) || !writer.commit()
                || readAll(target) != content)
                ++failures;
        }
    });
    EXPECT_EQ(failures.load(), 0);
    // Six fileN.bin files plus first.bin and second.bin make 8 entries, so no temporary is left
    // over.
    EXPECT_EQ(folderEntries(dir.path()).size(), kThreads + 2) << folderEntries(dir.path()).join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, SafeFileWriterTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The parameter becomes the case's name suffix, Unnamed or Named.
                             return std::string(info.param ? "Unnamed" : "Named");
                         });

// The folder of a death test: made by the test, and the same folder in the child process that the
// test runs again from its start (the "threadsafe" style), which finds it in the environment.
class KilledSaveFolder {
public:
    // The "threadsafe" style runs the test binary again from the start in the child, so this
    // constructor runs there too and finds the parent's path in the environment instead of making
    // a folder of its own.
    KilledSaveFolder()
    {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        path_ = qEnvironmentVariable(kVariable);
        if (path_.isEmpty()) {
            own_ = std::make_unique<QTemporaryDir>();
            path_ = own_->path();
            qputenv(kVariable, QFile::encodeName(path_));
        }
    }
    ~KilledSaveFolder()
    {
        // Only the instance that made the folder clears the variable, and its QTemporaryDir then
        // removes the folder; a child's instance leaves both alone.
        if (own_) qunsetenv(kVariable);
    }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    QString path() const { return path_; }

private:
    // Environment variable through which the child finds the parent's folder.
    static constexpr const char* kVariable = "PIKSELORA_KILLED_SAVE_FOLDER";
    QString path_;
    // Set only in the process that made the folder.
    std::unique_ptr<QTemporaryDir> own_;
};

// What the next save into a folder takes for a temporary file of an earlier save that was killed:
// only a regular file of this user named exactly as ours are and locked by nobody.
TEST(SafeFileWriterCleaning, OnlyAbandonedTemporaryFilesOfOursAreRemoved)
{
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    struct Entry {
        const char* name;
        bool removed;
    };
    const Entry files[] = {
        {".photo.jpg.pikselora-Ab3dE9", true},
        {".Untitled.png.pikselora-000000", true},
        {".photo.jpg.pikselora-Ab3dE", false},     // one random character short
        {".photo.jpg.pikselora-Ab3dE9x", false},   // one too many
        {".photo.jpg.pikselora-Ab3d_9", false},    // not a letter or digit
        {"photo.jpg.pikselora-Ab3dE9", false},     // not hidden
        {"..pikselora-Ab3dE9", false},             // no name before the marker
        {".photo.jpg.Ab3dE9", false},              // a name of another program's kind
        {".bashrc.backup", false},
        {".locked.jpg.pikselora-Ab3dE9", false},   // another save holds it
        {".other.jpg.pikselora-Ab3dE9", false},    // another user's (root only, below)
    };
    for (const Entry& e : files) ASSERT_TRUE(writeAll(path(e.name), "left over")) << e.name;
    // A folder, a link and a FIFO with names of the temporary files' form must survive, since only
    // regular files are removed.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".folder.jpg.pikselora-Ab3dE9")));
    ASSERT_TRUE(writeAll(path("real.bin"), "linked"));
    ASSERT_EQ(::symlink("real.bin", QFile::encodeName(path(".link.jpg.pikselora-Ab3dE9")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(".fifo.jpg.pikselora-Ab3dE9")).constData(), 0600), 0);
    // Only root can give a file to another user, so the other-user row runs only as root and is
    // skipped below otherwise.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(path(".other.jpg.pikselora-Ab3dE9")).constData(), 65534, 65534), 0);
    }
    // Held by a descriptor of its own, as another process's save would hold it.
    const int held = ::open(QFile::encodeName(path(".locked.jpg.pikselora-Ab3dE9")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A non-blocking exclusive lock, held across the cleaning that the writer's open does.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    SafeFileWriter writer(path("new.jpg"));
    // Opening a writer in the folder is what triggers the cleaning.
    ASSERT_TRUE(writer.open());
    ::close(held);
    for (const Entry& e : files) {
        if (!root && QLatin1String(e.name) == QLatin1String(".other.jpg.pikselora-Ab3dE9")) continue;
        EXPECT_EQ(QFileInfo::exists(path(e.name)), !e.removed) << e.name;
    }
    EXPECT_TRUE(QFileInfo(path(".folder.jpg.pikselora-Ab3dE9")).isDir());
    EXPECT_TRUE(QFileInfo(path(".link.jpg.pikselora-Ab3dE9")).isSymLink());
    // The link was not followed, and the file it names is untouched.
    EXPECT_EQ(readAll(path("real.bin")), QByteArray("linked"));
    EXPECT_TRUE(QFileInfo::exists(path(".fifo.jpg.pikselora-Ab3dE9")));
    if (!root) std::cout << "[   NOTE   ] another user's file is only made as root; that row was not run\n";
}

// A save killed midway where the file system has no unnamed files leaves its hidden temporary file
// beside the target; the next save into that folder removes it.
TEST(SafeFileWriterDeathTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    // The child process runs the test from its start again and uses this same folder.
    KilledSaveFolder dir;
    const QString target = dir.filePath(QStringLiteral("file.bin"));
    ASSERT_TRUE(writeAll(target, "old"));
    EXPECT_EXIT(
        {
            SafeFileWriter::setUnnamedTemporaryFilesAllowed(false);
            SafeFileWriter writer(target);
            if (!writer.open()) std::_Exit(1);
            const QByteArray partial(1 << 20, 'x');
            writer.write(partial.constData(), partial.size());
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const QStringList left = folderEntries(dir.path());
    // SIGKILL skips the writer's destructor, so its named temporary stays beside file.bin; a child
    // whose open fails exits with code 1 instead, which the expectation rejects.
    ASSERT_EQ(left.size(), 2) << "the killed save left its temporary file";
    // The entry that is not the target is the abandoned temporary.
    const QString abandoned = left.first() == QStringLiteral("file.bin") ? left.last() : left.first();
    EXPECT_TRUE(abandoned.startsWith(QStringLiteral(".file.bin.pikselora-"))) << abandoned.toStdString();

    SafeFileWriter next(dir.filePath(QStringLiteral("other.bin")));
    ASSERT_TRUE(next.open());
    // Opening a writer for another target in that folder removed it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(abandoned)));
    ASSERT_TRUE(next.write("new", 3));
    ASSERT_TRUE(next.commit());
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{QStringLiteral("file.bin"), QStringLiteral("other.bin")}));
    // The killed save never reached commit, so the target keeps its old content.
    EXPECT_EQ(readAll(target), QByteArray("old"));
}

// A save killed midway: an unnamed temporary file disappears with the process.
TEST(SafeFileWriterDeathTest, AKilledWriteLeavesNothingBehind)
{
    KilledSaveFolder dir;
    const QString target = dir.filePath(QStringLiteral("file.bin"));
    ASSERT_TRUE(writeAll(target, "old"));
    {
        SafeFileWriter probe(target);
        ASSERT_TRUE(probe.open());
        // An unnamed temporary is what this case is about, so it is skipped where the file system
        // offers none.
        if (!probe.temporaryIsUnnamed()) GTEST_SKIP() << "the file system offers no unnamed files";
    }
    EXPECT_EXIT(
        {
            SafeFileWriter writer(target);
            if (!writer.open()) std::_Exit(1);
            writeAll(writer.temporaryPath(), QByteArray(1 << 20, 'x'));
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // Only the target remains, with its old content: the killed process left no name behind.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("file.bin")});
    EXPECT_EQ(readAll(target), QByteArray("old"));
}

} // namespace
