// The preference store: writes are kept in memory, reach the disk together on the idle timer or an
// explicit flush, and a flush that cannot write is logged.
#include "platform/base/PreferenceStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::PreferenceStore;

namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        PreferenceStore::setFilePathOverride(dir_.filePath(QStringLiteral("prefs.ini")));
        testenv::recorded().clear();
    }
    void TearDown() override { PreferenceStore::setFilePathOverride(QString()); }

    // What the file on disk holds under key, read by a reader of its own.
    QString onDisk(const char* key) const
    {
        QSettings raw(PreferenceStore::filePath(), QSettings::IniFormat);
        return raw.value(QLatin1String(key)).toString();
    }

    QTemporaryDir dir_;
};

TEST_F(PreferenceStoreTest, ABurstOfWritesReachesTheDiskInOneWriteOnTheIdleTimer)
{
    PreferenceStore& store = PreferenceStore::instance();
    QSignalSpy flushes(&store, &PreferenceStore::flushed);
    // A window being dragged: two keys on every move event.
    for (int i = 1; i <= 50; ++i) {
        PreferenceStore::writeText(QStringLiteral("IkkunaTop"), QString::number(100 + i));
        PreferenceStore::writeText(QStringLiteral("IkkunaLeft"), QString::number(200 + i));
    }
    // Nothing is on disk yet, but the process reads its own writes.
    EXPECT_FALSE(QFile::exists(PreferenceStore::filePath()));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("IkkunaTop")), QStringLiteral("150"));
    EXPECT_TRUE(PreferenceStore::hasPendingWrites());
    EXPECT_TRUE(store.idleTimer().isActive());
    EXPECT_TRUE(store.idleTimer().isSingleShot());
    EXPECT_EQ(store.idleTimer().interval(), PreferenceStore::kIdleFlushMs);
    EXPECT_EQ(flushes.count(), 0);

    ASSERT_TRUE(flushes.wait(10000));
    ASSERT_EQ(flushes.count(), 1);
    EXPECT_TRUE(flushes.at(0).at(0).toBool());
    EXPECT_EQ(onDisk("IkkunaTop"), QStringLiteral("150"));
    EXPECT_EQ(onDisk("IkkunaLeft"), QStringLiteral("250"));
    // Nothing is left to write, so no second write follows.
    EXPECT_FALSE(PreferenceStore::hasPendingWrites());
    EXPECT_FALSE(store.idleTimer().isActive());
    EXPECT_TRUE(testenv::recorded().logLines.isEmpty());
}

TEST_F(PreferenceStoreTest, FlushWritesAtOnceAndKeepsOtherKeysOfTheFile)
{
    {
        QSettings seed(PreferenceStore::filePath(), QSettings::IniFormat);
        seed.setValue(QStringLiteral("Sli_top"), QStringLiteral("12"));
    }
    QSignalSpy flushes(&PreferenceStore::instance(), &PreferenceStore::flushed);
    PreferenceStore::writeText(QStringLiteral("UseMask"), QStringLiteral("True"));
    PreferenceStore::writeText(QStringLiteral("InfoListanPalstaleveydet"), QString());
    EXPECT_TRUE(PreferenceStore::flush());
    EXPECT_EQ(flushes.count(), 1);
    EXPECT_FALSE(PreferenceStore::instance().idleTimer().isActive());
    EXPECT_EQ(onDisk("UseMask"), QStringLiteral("True"));
    EXPECT_EQ(onDisk("Sli_top"), QStringLiteral("12"));
    QSettings raw(PreferenceStore::filePath(), QSettings::IniFormat);
    EXPECT_TRUE(raw.contains(QStringLiteral("InfoListanPalstaleveydet")));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("InfoListanPalstaleveydet")), QString());
    // With nothing pending a flush writes nothing.
    EXPECT_TRUE(PreferenceStore::flush());
    EXPECT_EQ(flushes.count(), 1);
}

TEST_F(PreferenceStoreTest, SwitchingTheFileFirstWritesWhatWasPendingForTheOldOne)
{
    PreferenceStore::writeText(QStringLiteral("Kvi_lev"), QStringLiteral("900"));
    const QString first = PreferenceStore::filePath();
    PreferenceStore::setFilePathOverride(dir_.filePath(QStringLiteral("other.ini")));
    EXPECT_FALSE(PreferenceStore::hasPendingWrites());
    EXPECT_EQ(QSettings(first, QSettings::IniFormat).value(QStringLiteral("Kvi_lev")).toString(), QStringLiteral("900"));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QString());
}

// The config folder cannot be made: its parent is a file (this holds also for root, who may write
// anywhere else).
TEST_F(PreferenceStoreTest, AWriteThatCannotReachTheDiskIsLoggedAndKeptForTheNextTry)
{
    const QString blocker = dir_.filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString unwritable = blocker + QStringLiteral("/Pikselora/Pikselora.ini");
    PreferenceStore::setFilePathOverride(unwritable);

    struct Road { const char* name; bool byTimer; };
    for (const Road road : {Road{"explicit flush", false}, Road{"idle timer", true}}) {
        SCOPED_TRACE(road.name);
        testenv::recorded().clear();
        QSignalSpy flushes(&PreferenceStore::instance(), &PreferenceStore::flushed);
        PreferenceStore::writeText(QStringLiteral("UseMask"), QStringLiteral("True"));
        if (road.byTimer) {
            ASSERT_TRUE(flushes.wait(10000));
        } else {
            EXPECT_FALSE(PreferenceStore::flush());
        }
        ASSERT_EQ(flushes.count(), 1);
        EXPECT_FALSE(flushes.at(0).at(0).toBool());
        ASSERT_EQ(testenv::recorded().logLines.size(), 1);
        const QString line = testenv::recorded().logLines.at(0);
        EXPECT_TRUE(line.startsWith(QStringLiteral("(Warning) "))) << line.toStdString();
        EXPECT_TRUE(line.contains(unwritable)) << line.toStdString();
        // The run goes on with the value it wrote.
        EXPECT_TRUE(PreferenceStore::hasPendingWrites());
        EXPECT_EQ(PreferenceStore::readText(QStringLiteral("UseMask")), QStringLiteral("True"));
        EXPECT_FALSE(QFile::exists(unwritable));
    }

    // Once the folder can be made, the next flush writes the kept value.
    QFile::remove(blocker);
    testenv::recorded().clear();
    EXPECT_TRUE(PreferenceStore::flush());
    EXPECT_TRUE(testenv::recorded().logLines.isEmpty());
    EXPECT_EQ(QSettings(unwritable, QSettings::IniFormat).value(QStringLiteral("UseMask")).toString(),
              QStringLiteral("True"));
}

// The file is parsed once; reads after that come from memory until the file changes on disk.
TEST_F(PreferenceStoreTest, TheFileIsParsedOnceAndAgainOnlyWhenItChanges)
{
    {
        QSettings seed(PreferenceStore::filePath(), QSettings::IniFormat);
        for (int i = 0; i < 2000; ++i) seed.setValue(QStringLiteral("stranger%1").arg(i), QStringLiteral("text"));
        seed.setValue(QStringLiteral("Kvi_lev"), QStringLiteral("900"));
    }
    const int before = PreferenceStore::parseCount();
    for (int i = 0; i < 200; ++i) EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QStringLiteral("900"));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_kor")), QString());
    EXPECT_EQ(PreferenceStore::parseCount() - before, 1);

    // The process's own write does not make it parse again.
    PreferenceStore::writeText(QStringLiteral("Kvi_kor"), QStringLiteral("600"));
    ASSERT_TRUE(PreferenceStore::flush());
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_kor")), QStringLiteral("600"));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QStringLiteral("900"));
    EXPECT_EQ(PreferenceStore::parseCount() - before, 1);

    // Another program's write is seen.
    {
        QSettings other(PreferenceStore::filePath(), QSettings::IniFormat);
        other.setValue(QStringLiteral("Kvi_lev"), QStringLiteral("1000"));
    }
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QStringLiteral("1000"));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_kor")), QStringLiteral("600"));
    EXPECT_EQ(PreferenceStore::parseCount() - before, 2);
    // And a removed file reads as empty.
    ASSERT_TRUE(QFile::remove(PreferenceStore::filePath()));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QString());
}

// A file far larger than the program writes is not parsed: one log line, every key missing, and
// the file stays as it was while the run's own values live in memory.
TEST_F(PreferenceStoreTest, AFileFarLargerThanOursIsLoggedIgnoredAndLeftAlone)
{
    QByteArray contents("[General]\nKvi_lev=900\n");
    while (contents.size() <= PreferenceStore::kLargestFileBytes) contents += "stranger" + QByteArray::number(contents.size()) + "=text\n";
    {
        QFile file(PreferenceStore::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const int before = PreferenceStore::parseCount();
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QString());
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_kor")), QString());
    EXPECT_TRUE(PreferenceStore::fileIgnored());
    EXPECT_EQ(PreferenceStore::parseCount(), before);
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    const QString line = testenv::recorded().logLines.first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("(Warning) The preferences file "))) << line.toStdString();
    EXPECT_TRUE(line.contains(PreferenceStore::filePath())) << line.toStdString();
    EXPECT_TRUE(line.contains(QString::number(contents.size()))) << line.toStdString();

    PreferenceStore::writeText(QStringLiteral("UseMask"), QStringLiteral("True"));
    EXPECT_TRUE(PreferenceStore::flush());
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("UseMask")), QStringLiteral("True"));
    QFile file(PreferenceStore::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == contents);
    EXPECT_EQ(testenv::recorded().logLines.size(), 1);

    // Once the user replaces it with a file of ordinary size, it is read, and written to again.
    file.close();
    ASSERT_TRUE(QFile::remove(PreferenceStore::filePath()));
    {
        QSettings small(PreferenceStore::filePath(), QSettings::IniFormat);
        small.setValue(QStringLiteral("Kvi_kor"), QStringLiteral("600"));
    }
    EXPECT_FALSE(PreferenceStore::fileIgnored());
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_kor")), QStringLiteral("600"));
    EXPECT_TRUE(PreferenceStore::flush());
    EXPECT_EQ(onDisk("UseMask"), QStringLiteral("True"));
    EXPECT_EQ(onDisk("Kvi_kor"), QStringLiteral("600"));
}

// A preferences path that is no regular file is never opened: a FIFO would hold the start until
// some writer came. It is logged once, every key reads as missing, and it is left as it was.
TEST_F(PreferenceStoreTest, APathThatIsNoRegularFileIsNeverOpened)
{
    const QByteArray fifo = QFile::encodeName(PreferenceStore::filePath());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Read on a thread of its own, so that a store that opens the FIFO fails here instead of hanging.
    auto reading = std::async(std::launch::async, [] { return PreferenceStore::readText(QStringLiteral("Kvi_lev")); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer that comes and goes ends the blocked read.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        reading.wait();
        FAIL() << "the store opened the FIFO";
    }
    EXPECT_EQ(reading.get(), QString());
    EXPECT_TRUE(PreferenceStore::fileIgnored());
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    const QString line = testenv::recorded().logLines.first();
    EXPECT_TRUE(line.contains(PreferenceStore::filePath())) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("not a regular file"))) << line.toStdString();

    // The run's own values live in memory; the FIFO is not replaced.
    PreferenceStore::writeText(QStringLiteral("UseMask"), QStringLiteral("True"));
    EXPECT_TRUE(PreferenceStore::flush());
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("UseMask")), QStringLiteral("True"));
    struct stat info {};
    ASSERT_EQ(::stat(fifo.constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(testenv::recorded().logLines.size(), 1);

    // A folder in its place is set aside the same way.
    ASSERT_EQ(::unlink(fifo.constData()), 0);
    ASSERT_TRUE(QDir().mkdir(PreferenceStore::filePath()));
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_kor")), QString());
    EXPECT_TRUE(PreferenceStore::fileIgnored());
    EXPECT_TRUE(PreferenceStore::flush());
    EXPECT_TRUE(QFileInfo(PreferenceStore::filePath()).isDir());
}

// Takes the power to read and write past file permissions away from this thread while it lives
// (root has it; the store runs on this thread), so that a file of mode 000 is unreadable here too.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool changed_ = false;
};

// A preferences file that cannot be read gives the defaults and says so in the system log, once,
// as a file that cannot be written does; readable again, it gives its values.
TEST_F(PreferenceStoreTest, AFileThatCannotBeReadGivesTheDefaultsAndIsLogged)
{
    const QString path = PreferenceStore::filePath();
    {
        QSettings seed(path, QSettings::IniFormat);
        seed.setValue(QStringLiteral("Kvi_lev"), QStringLiteral("900"));
        seed.sync();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    const WithoutPermissionOverride unprivileged;
    {
        QFile check(path);
        ASSERT_FALSE(check.open(QIODevice::ReadOnly)) << "the file can still be read";
    }
    testenv::recorded().clear();
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QString());
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_kor")), QString());
    ASSERT_EQ(testenv::recorded().logLines.size(), 1);
    const QString line = testenv::recorded().logLines.at(0);
    EXPECT_TRUE(line.startsWith(QStringLiteral("(Warning) The preferences could not be read from "))) << line.toStdString();
    EXPECT_TRUE(line.contains(path)) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("; the defaults apply."))) << line.toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    testenv::recorded().clear();
    EXPECT_EQ(PreferenceStore::readText(QStringLiteral("Kvi_lev")), QStringLiteral("900"));
    EXPECT_TRUE(testenv::recorded().logLines.isEmpty());
}

} // namespace
