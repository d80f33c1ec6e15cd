// Damaged preference files through the real start-up: whatever the file holds, every window opens
// on the available area at a size it can show, the start and the quit end promptly, the labels get
// a resolution that the size texts can print, and the file written back holds only values that
// pass their checks. A file far larger than any the program writes is not read at all and is left
// as it was.
#include "app/App.h"
#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "platform/base/PreferenceStore.h"
#include "platform/shell/Screens.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"
#include "services/Settings.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"
#include "window/CompanionWindows.h"
#include "info/InfoIkkuna.h"
#include "window/KuvaIkkuna.h"
#include "window/SuurennusIkkuna.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

const QRect kArea(0, 0, 1280, 800);
// Far longer than a start and a quit take; a start that parsed a huge file again and again, or a
// window of 32000 × 32000 pixels, takes far longer.
constexpr qint64 kPromptMs = 60000LL * testenv::timeScale();

QString picture()
{
    return QStringLiteral(PIKSELORA_FIXTURES) + QStringLiteral("/jpeg_canon_eos_d60_300dpi.jpg");
}

// Every key at one damaged text.
QByteArray everyKeyAt(const char* text)
{
    QByteArray ini("[General]\n");
    for (const Settings::Entry& e : Settings::table()) {
        if (e.check == Settings::Check::Any) continue;
        ini += QByteArray(e.name) + '=' + text + '\n';
    }
    return ini;
}

QByteArray withSizes(const char* width, const char* height)
{
    QByteArray ini("[General]\n");
    for (const char* w : {"Kvi_lev", "Sli_lev", "Ili_lev"}) ini += QByteArray(w) + '=' + width + '\n';
    for (const char* h : {"Kvi_kor", "Sli_kor", "Ili_kor"}) ini += QByteArray(h) + '=' + height + '\n';
    return ini;
}

QByteArray withPlaces(const char* top, const char* left)
{
    QByteArray ini("[General]\n");
    for (const char* t : {"IkkunaTop", "Sli_top", "Ili_top"}) ini += QByteArray(t) + '=' + top + '\n';
    for (const char* l : {"IkkunaLeft", "Sli_left", "Ili_left"}) ini += QByteArray(l) + '=' + left + '\n';
    return ini;
}

QByteArray binaryJunk()
{
    QByteArray junk;
    for (int i = 0; i < 4096; ++i) junk.append(static_cast<char>((i * 151 + 7) & 0xff));
    return junk;
}

QByteArray utf16(const QByteArray& ini)
{
    QTextCodec* codec = QTextCodec::codecForName("UTF-16LE");
    return QByteArray("\xff\xfe", 2) + codec->fromUnicode(QString::fromUtf8(ini));
}

// 50 MB of keys the program does not know, then damaged values of its own.
QByteArray huge()
{
    QByteArray ini("[General]\n");
    ini.reserve(52 << 20);
    for (int i = 0; ini.size() < (50 << 20); ++i) ini += "stranger" + QByteArray::number(i) + "=some text of no interest to anyone at all, " + QByteArray::number(i) + "\n";
    ini += withSizes("100000", "100000").mid(10);
    ini += "dpiarvo=1e308\n";
    return ini;
}

struct DamagedCase {
    const char* name;
    std::function<QByteArray()> contents;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedPreferences : public ::testing::TestWithParam<DamagedCase> {
protected:
    void SetUp() override
    {
        testenv::removePreferences();
        testenv::recorded().clear();
        platform::Screens::setAvailableGeometryOverride(kArea);
        platform::Window::setScaleFactorOverride(1.0);
    }
    void TearDown() override
    {
        App::Shutdown();
        platform::Screens::setAvailableGeometryOverride(QRect());
        platform::Window::setScaleFactorOverride(-1.0);
        testenv::removePreferences();
    }

    static void writeRawFile(const QByteArray& contents)
    {
        const QString path = platform::PreferenceStore::filePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(contents), contents.size());
    }

    // The window's content lies on the available area: its corner on it, its size within it.
    static void expectOnTheArea(QWidget* widget)
    {
        auto* window = qobject_cast<platform::Window*>(widget);
        ASSERT_NE(window, nullptr);
        const QRect content(window->contentLeft(), window->contentTop(), window->contentWidth(), window->contentHeight());
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_TRUE(kArea.contains(content.topLeft())) << content.x() << "," << content.y();
        EXPECT_LE(content.width(), kArea.width());
        EXPECT_LE(content.height(), kArea.height());
        EXPECT_TRUE(platform::Screens::reaches(content, Settings::kGrip));
    }

    static void expectEveryWindowOnTheArea()
    {
        for (QWidget* w : platform::WindowList::instance().windows()) {
            if (w && w->isVisible()) expectOnTheArea(w);
        }
    }
};

TEST_P(DamagedPreferences, WindowsOpenOnTheScreenAndOnlyValidValuesAreWrittenBack)
{
    const QByteArray contents = GetParam().contents();
    writeRawFile(contents);
    const QString path = platform::PreferenceStore::filePath();
    const int parsesBefore = platform::PreferenceStore::parseCount();

    QElapsedTimer clock;
    clock.start();
    App* app = App::Startup({picture()});
    ASSERT_NE(app, nullptr);
    expectEveryWindowOnTheArea();

    KuvaIkkuna* shown = nullptr;
    for (QWidget* w : platform::WindowList::instance().windows()) {
        auto* k = qobject_cast<KuvaIkkuna*>(w);
        if (k && k->KohdeTiedosto() == picture()) shown = k;
    }
    ASSERT_NE(shown, nullptr);
    // The start waits for no decode: the picture arrives through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([shown] { return shown->KuvaMittaKangas1()->hasPicture(); }, 60000 * testenv::timeScale()));
    // The resolution is one the labels can print: the stored one when it is sensible, else 300.
    const double ppi = shown->document()->resolution();
    EXPECT_GE(ppi, Settings::kLowestPpi);
    EXPECT_LE(ppi, Settings::kHighestPpi);

    // Each companion opens from its saved geometry, for the front image window.
    platform::WindowList::instance().bringToFront(shown);
    ASSERT_TRUE(shown->KuvaMittaKangas1()->hasPicture());
    CompanionWindows::toggleMagnifier(shown, false);
    ASSERT_NE(CompanionWindows::magnifierOf(shown), nullptr);
    expectOnTheArea(CompanionWindows::magnifierOf(shown));
    CompanionWindows::toggleInformation(shown);
    ASSERT_NE(CompanionWindows::informationOf(shown), nullptr);
    expectOnTheArea(CompanionWindows::informationOf(shown));
    // A second start's worth of reads parses nothing again.
    for (const Settings::Entry& e : Settings::table()) Settings::isStored(e.key);

    App::Quit();
    EXPECT_LT(clock.elapsed(), kPromptMs);
    EXPECT_EQ(platform::WindowList::instance().count(), 0);
    // The file was parsed at most once; one set aside for its size not at all.
    EXPECT_LE(platform::PreferenceStore::parseCount() - parsesBefore, 1);

    if (contents.size() > platform::PreferenceStore::kLargestFileBytes) {
        ASSERT_FALSE(testenv::recorded().logLines.isEmpty());
        EXPECT_TRUE(testenv::recorded().logLines.first().startsWith(QStringLiteral("(Warning) The preferences file ")))
            << testenv::recorded().logLines.first().toStdString();
        EXPECT_TRUE(testenv::recorded().logLines.first().contains(path));
        // Left as it was: the user may want it back.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), contents.size());
        EXPECT_TRUE(file.readAll() == contents);
        return;
    }
    // What is in the file now passes the checks it is read with.
    QSettings written(path, QSettings::IniFormat);
    for (const Settings::Entry& e : Settings::table()) {
        const QVariant value = written.value(QString::fromLatin1(e.name));
        if (value.type() != QVariant::String) continue;
        const QString text = value.toString();
        EXPECT_EQ(Settings::checkedText(e.key, text), text) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPreferences,
    ::testing::Values(
        DamagedCase{"huge_sizes", [] { return withSizes("100000", "100000"); }},
        DamagedCase{"sizes_beyond_32_bits", [] { return withSizes("1e300", "-1e300"); }},
        DamagedCase{"negative_sizes", [] { return withSizes("-99999999", "-5"); }},
        DamagedCase{"infinite_places", [] { return withPlaces("inf", "-inf"); }},
        DamagedCase{"places_beyond_32_bits", [] { return withPlaces("1e300", "-1e300"); }},
        DamagedCase{"far_away_places", [] { return withPlaces("-99999999", "99999999"); }},
        DamagedCase{"places_just_past_the_edge", [] { return withPlaces("790", "1270"); }},
        DamagedCase{"every_key_nan", [] { return everyKeyAt("nan"); }},
        DamagedCase{"every_key_inf", [] { return everyKeyAt("inf"); }},
        DamagedCase{"every_key_text", [] { return everyKeyAt("twelve"); }},
        DamagedCase{"every_key_1e308", [] { return everyKeyAt("1e308"); }},
        DamagedCase{"every_key_1e_minus_300", [] { return everyKeyAt("1e-300"); }},
        DamagedCase{"tiny_resolution", [] { return QByteArray("[General]\ndpiarvo=1e-300\n"); }},
        DamagedCase{"huge_resolution", [] { return QByteArray("[General]\ndpiarvo=1e308\n"); }},
        DamagedCase{"column_widths_junk", [] { return QByteArray("[General]\nInfoListanPalstaleveydet=\"wide,wider\"\n"); }},
        DamagedCase{"column_widths_too_many", [] { return QByteArray("[General]\nInfoListanPalstaleveydet=\"100,200,*,5,6\"\n"); }},
        DamagedCase{"utf16_file", [] { return utf16(withSizes("100000", "100000") + "dpiarvo=1e308\n"); }},
        DamagedCase{"binary_junk", binaryJunk},
        DamagedCase{"truncated_file", [] { return withSizes("640", "480").left(40); }},
        DamagedCase{"fifty_megabytes", huge}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Valid values come through the same start unchanged, and stay in the file.
TEST_F(DamagedPreferences, SensibleValuesAreKept)
{
    writeRawFile("[General]\nKvi_lev=900\nKvi_kor=600\nIkkunaTop=120\nIkkunaLeft=40\nSli_top=200\nSli_left=300\n"
                 "Sli_lev=320\nSli_kor=240\nInfoListanPalstaleveydet=\"70,150,*\"\ndpiarvo=72.5\n");
    App* app = App::Startup();
    KuvaIkkuna* window = platform::WindowList::instance().first<KuvaIkkuna>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->contentWidth(), 900);
    EXPECT_EQ(window->contentHeight(), 600);
    EXPECT_EQ(window->contentTop(), 120);
    EXPECT_EQ(window->contentLeft(), 40);
    EXPECT_EQ(window->document()->resolution(), 72.5);
    EXPECT_EQ(app->InfoListanPalstaleveydet, QStringLiteral("70,150,*"));
    App::Quit();
    QSettings written(platform::PreferenceStore::filePath(), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Kvi_lev")).toString(), QStringLiteral("900"));
    EXPECT_EQ(written.value(QStringLiteral("Sli_left")).toString(), QStringLiteral("300"));
    EXPECT_EQ(written.value(QStringLiteral("Sli_lev")).toString(), QStringLiteral("320"));
    EXPECT_EQ(written.value(QStringLiteral("dpiarvo")).toString(), QStringLiteral("72.5"));
    EXPECT_EQ(written.value(QStringLiteral("InfoListanPalstaleveydet")).toString(), QStringLiteral("70,150,*"));
}

// The real program, started with a 50 MB file and with damaged ones: it announces that it is ready,
// holds no more memory than a start without preferences (stored sizes of 100000 once made windows of
// 32000 x 32000 and took gigabytes), and ends normally when the desktop ends the session.
TEST(ProgramRunsWithDamagedPreferences, StartsAndEndsPromptly)
{
    QTemporaryDir fresh;
    const testenv::ProgramOutcome normal = testenv::runProgramUntilReady(fresh.path());
    ASSERT_NO_FATAL_FAILURE(testenv::expectEndedNormally(normal));
    ASSERT_GT(normal.peakKilobytes, 0);
    const std::string fourHundredDigits(400, '9');
    for (const auto& contents : {huge(), everyKeyAt("1e308") + binaryJunk(), everyKeyAt("100000"), everyKeyAt("1e309"),
                                 everyKeyAt(fourHundredDigits.c_str())}) {
        QTemporaryDir config;
        const QString ini = config.path() + QStringLiteral("/Pikselora/Pikselora.ini");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).absolutePath()));
        {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(contents), contents.size());
        }
        QElapsedTimer clock;
        clock.start();
        const testenv::ProgramOutcome run = testenv::runProgramUntilReady(config.path());
        ASSERT_NO_FATAL_FAILURE(testenv::expectEndedNormally(run));
        EXPECT_LT(clock.elapsed(), 2 * kPromptMs);
        // Room for the allocator's and the fonts' variation between runs, far below one oversized window.
        EXPECT_LT(run.peakKilobytes, normal.peakKilobytes * 3 / 2 + 64 * 1024)
            << "a normal start peaks at " << normal.peakKilobytes << " kB";
        QSettings written(ini, QSettings::IniFormat);
        if (contents.size() > platform::PreferenceStore::kLargestFileBytes) {
            EXPECT_EQ(QFileInfo(ini).size(), contents.size());
            continue;
        }
        for (const Settings::Entry& e : Settings::table()) {
            const QVariant value = written.value(QString::fromLatin1(e.name));
            if (value.type() == QVariant::String) {
                EXPECT_NE(value.toString(), QStringLiteral("1e308")) << e.name;
                // Numbers beyond a double's range are damaged values too, not zeros to keep.
                EXPECT_NE(value.toString().toStdString(), "1e309") << e.name;
                EXPECT_NE(value.toString().toStdString(), fourHundredDigits) << e.name;
            }
        }
    }
}

// A preferences path that is a FIFO is never opened (reading it would wait for a writer for ever,
// before the termination handler exists): the real program starts with the defaults, ends normally
// and leaves the FIFO as it was.
TEST(ProgramRunsWithDamagedPreferences, AFifoInPlaceOfTheFileIsLeftAlone)
{
    QTemporaryDir config;
    const QString ini = config.path() + QStringLiteral("/Pikselora/Pikselora.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    const testenv::ProgramOutcome run = testenv::runProgramUntilReady(config.path());
    ASSERT_NO_FATAL_FAILURE(testenv::expectEndedNormally(run));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace
