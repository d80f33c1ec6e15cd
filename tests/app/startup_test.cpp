// Start-up and quit of the application object: what is read from the preferences, what is
// written back, and that bad stored values never stop the start.
#include "app/App.h"
#include "canvas/KuvaMittaKangas.h"
#include "info/TermiModule.h"
#include "platform/base/Base64.h"
#include "platform/base/PreferenceStore.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/shell/WindowList.h"
#include "services/AsetusModuuli.h"
#include "services/MainMenuBar.h"
#include "support/ProgramRun.h"
#include "support/SampleTiff.h"
#include "support/TestEnvironment.h"
#include "window/KuvaIkkuna.h"
#include "window/LaskuriLuokka.h"
#include "services/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::removePreferences();
        testenv::recorded().clear();
    }
    void TearDown() override
    {
        App::Shutdown();
        testenv::removePreferences();
    }
    // Replaces the whole file, as other software might; what this process wrote reaches it first.
    static void writeRawIni(const QByteArray& contents)
    {
        platform::PreferenceStore::flush();
        const QString path = platform::PreferenceStore::filePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
};

TEST_F(StartupTest, EmptyStoreGivesZeroStateOneEmptyWindowAndARunningCompanionTimer)
{
    App* app = App::Startup();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(App::instance(), app);
    for (const std::int64_t v : {Settings::wholeNumber(Settings::Key::Sli_top), Settings::wholeNumber(Settings::Key::Sli_left), Settings::wholeNumber(Settings::Key::Sli_lev),
                                 Settings::wholeNumber(Settings::Key::Sli_kor), Settings::wholeNumber(Settings::Key::Ili_top), Settings::wholeNumber(Settings::Key::Ili_left),
                                 Settings::wholeNumber(Settings::Key::Ili_lev), Settings::wholeNumber(Settings::Key::Ili_kor), app->IkkunaTop, app->IkkunaLeft}) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_TRUE(app->InfoListanPalstaleveydet.isEmpty());
    EXPECT_TRUE(app->ViimeksiAvattuKuvaKansio.isEmpty());
    ASSERT_NE(app->Laskuri, nullptr);
    EXPECT_TRUE(app->Laskuri->isActive());
    EXPECT_EQ(app->Laskuri->interval(), 1000);
    EXPECT_FALSE(app->Laskuri->isSingleShot());
    // Start-up builds the reciprocal table; it stands complete for its first reader.
    EXPECT_EQ(TermiModule::DesimaaliMurtoluvuksi(QStringLiteral(".004")), QStringLiteral("0|1|250"));
    EXPECT_GT(TermiModule::Desimaaliosa.size(), 90000);
    EXPECT_EQ(platform::WindowList::instance().count(), 1);
    EXPECT_NE(platform::WindowList::instance().first<KuvaIkkuna>(), nullptr);
}

TEST_F(StartupTest, StoredWholeNumbersAreTruncatedTowardZero)
{
    // A place beyond every screen reads as nothing stored.
    struct Case { const char* stored; std::int64_t expected; };
    const Case cases[] = {
        {"12.9", 12}, {"-3.7", -3}, {"0", 0}, {"", 0}, {"abc", 0}, {"7px", 7},
        {"1e300", 0}, {"-1e300", 0}, {"-99999999", 0}, {"nan", 0}, {"inf", 0},
    };
    for (const Case& c : cases) {
        QFile::remove(platform::PreferenceStore::filePath());
        AsetusModuuli::KirjoitaAsetus(QStringLiteral("Sli_top"), QString::fromLatin1(c.stored));
        AsetusModuuli::KirjoitaAsetus(QStringLiteral("IkkunaLeft"), QString::fromLatin1(c.stored));
        App* app = App::Startup();
        EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_top), c.expected) << c.stored;
        EXPECT_EQ(app->IkkunaLeft, c.expected) << c.stored;
        App::Shutdown();
    }
}

TEST_F(StartupTest, EveryGeometryKeyReachesItsOwnProperty)
{
    const char* keys[] = {"Sli_top", "Sli_left", "Sli_kor", "Sli_lev", "Ili_top", "Ili_left", "Ili_kor", "Ili_lev",
                          "IkkunaTop", "IkkunaLeft"};
    int value = 11;
    for (const char* key : keys) AsetusModuuli::KirjoitaAsetus(QString::fromLatin1(key), QString::number(value++));
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("InfoListanPalstaleveydet"), QStringLiteral("90,180,*"));
    App* app = App::Startup();
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_top), 11);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_left), 12);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_kor), 13);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_lev), 14);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_top), 15);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_left), 16);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_kor), 17);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_lev), 18);
    EXPECT_EQ(app->IkkunaTop, 19);
    EXPECT_EQ(app->IkkunaLeft, 20);
    EXPECT_EQ(app->InfoListanPalstaleveydet, QStringLiteral("90,180,*"));
}

TEST_F(StartupTest, QuitWritesTheSharedStateAndKeepsAnUnknownFolderUntouched)
{
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("ViimeksiAvattuKuvaKansio"), QStringLiteral("untouched"));
    App* app = App::Startup();
    Settings::setWholeNumber(Settings::Key::Sli_top, 12);
    Settings::setWholeNumber(Settings::Key::Sli_left, -3);
    Settings::setWholeNumber(Settings::Key::Sli_kor, 300);
    Settings::setWholeNumber(Settings::Key::Sli_lev, 400);
    Settings::setWholeNumber(Settings::Key::Ili_top, 5);
    Settings::setWholeNumber(Settings::Key::Ili_left, 6);
    Settings::setWholeNumber(Settings::Key::Ili_kor, 7);
    Settings::setWholeNumber(Settings::Key::Ili_lev, 8);
    // "untouched" is no folder, so none is known in this run.
    ASSERT_TRUE(app->ViimeksiAvattuKuvaKansio.isEmpty());
    App::Quit();
    EXPECT_EQ(platform::WindowList::instance().count(), 0);
    // Quit writes to disk at once, not on the idle timer.
    EXPECT_FALSE(platform::PreferenceStore::hasPendingWrites());
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_top")), QStringLiteral("12"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_left")), QStringLiteral("-3"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_kor")), QStringLiteral("300"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_lev")), QStringLiteral("400"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Ili_top")), QStringLiteral("5"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Ili_left")), QStringLiteral("6"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Ili_kor")), QStringLiteral("7"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Ili_lev")), QStringLiteral("8"));
    // Written also when empty; the folder key keeps what it held.
    QSettings raw(platform::PreferenceStore::filePath(), QSettings::IniFormat);
    EXPECT_TRUE(raw.contains(QStringLiteral("InfoListanPalstaleveydet")));
    EXPECT_EQ(raw.value(QStringLiteral("Sli_left")).toString(), QStringLiteral("-3"));
    EXPECT_EQ(raw.value(QStringLiteral("Ili_lev")).toString(), QStringLiteral("8"));
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("ViimeksiAvattuKuvaKansio")), QStringLiteral("untouched"));
}

TEST_F(StartupTest, ALongFolderPathRoundTripsThroughBase64LinesOf76)
{
    QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/a folder with a rather long name for the last opened pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_GT(folder.toUtf8().size(), 57);
    App* app = App::Startup();
    app->ViimeksiAvattuKuvaKansio = folder;
    App::Quit();
    App::Shutdown();

    const QString stored = AsetusModuuli::LueAsetus(QStringLiteral("ViimeksiAvattuKuvaKansio"));
    const QStringList lines = stored.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76);
    EXPECT_EQ(QString::fromUtf8(platform::Base64::decode(stored)), folder);

    App* again = App::Startup();
    EXPECT_EQ(again->ViimeksiAvattuKuvaKansio, folder);
}

TEST_F(StartupTest, BadStoredValuesNeverStopTheStart)
{
    // A folder that no longer exists, a value of another type, and Base64 garbage.
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("ViimeksiAvattuKuvaKansio"),
                                  platform::Base64::encode("/no/such/folder/anywhere"));
    App* app = App::Startup();
    EXPECT_TRUE(app->ViimeksiAvattuKuvaKansio.isEmpty());
    App::Shutdown();

    writeRawIni("[General]\nSli_top=@ByteArray(12)\nIli_top=1, 2, 3\nInfoListanPalstaleveydet=@Variant(\\0\\0\\0\\x7f)\n"
                "ViimeksiAvattuKuvaKansio=***not base64***\n");
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_top")), QString());
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Ili_top")), QString());
    app = App::Startup();
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Sli_top), 0);
    EXPECT_EQ(Settings::wholeNumber(Settings::Key::Ili_top), 0);
    EXPECT_TRUE(app->InfoListanPalstaleveydet.isEmpty());
    EXPECT_TRUE(app->ViimeksiAvattuKuvaKansio.isEmpty());
    App::Shutdown();

    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 37) & 0xff));
    writeRawIni(garbage);
    app = App::Startup();
    EXPECT_NE(app, nullptr);
    EXPECT_EQ(platform::WindowList::instance().count(), 1);
}

// The image window, other than `other`, that was given file.
KuvaIkkuna* windowShowing(const QString& file, const KuvaIkkuna* other)
{
    for (QWidget* w : platform::WindowList::instance().windows()) {
        auto* window = qobject_cast<KuvaIkkuna*>(w);
        if (window && window != other && window->KohdeTiedosto() == file) return window;
    }
    return nullptr;
}

TEST_F(StartupTest, TheFirstFilesHeadStartIsForTheCanvasItsWindowOpensWith)
{
    // Stored content sizes: none (the design size), below the opening minimum, and a large one.
    struct Case {
        const char* width;
        const char* height;
    };
    const Case cases[] = {{"", ""}, {"120", "90"}, {"1100", "820"}};
    // Detail everywhere, so that sharpening shows; small enough to be decoded whole for every
    // canvas here (the copies of a reduced first look and of the whole picture that follows it
    // differ, and which one a grab meets depends on timing).
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("detail.jpg"));
    QImage detail(320, 220, QImage::Format_RGB32);
    for (int y = 0; y < detail.height(); ++y) {
        for (int x = 0; x < detail.width(); ++x) detail.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 11) & 0xff, ((x ^ y) * 5) & 0xff));
    }
    ASSERT_TRUE(detail.save(file, "JPEG", 90));
    for (const Case& c : cases) {
        QFile::remove(platform::PreferenceStore::filePath());
        if (*c.width) AsetusModuuli::KirjoitaAsetus(QStringLiteral("Kvi_lev"), QString::fromLatin1(c.width));
        if (*c.height) AsetusModuuli::KirjoitaAsetus(QStringLiteral("Kvi_kor"), QString::fromLatin1(c.height));
        const QSize predicted = KuvaIkkuna::openingCanvasSize();

        // As the program starts with a file: the head start, then the windows; the picture comes
        // through the event loop when the decode has not ended by then.
        App::StartDocumentAhead(file);
        App::Startup({file});
        ASSERT_EQ(platform::WindowList::instance().count(), 2) << c.width;
        KuvaIkkuna* ahead = windowShowing(file, nullptr);
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(ahead->KuvaMittaKangas1()->size(), predicted) << c.width;
        ASSERT_TRUE(QTest::qWaitFor([ahead] { return ahead->KuvaMittaKangas1()->hasPicture(); }, 60000));
        EXPECT_FALSE(platform::DecodeAhead::isPendingFor(file)); // the window took it
        ASSERT_FALSE(ahead->KuvaMittaKangas1()->document()->displayPicture().isNull());
        EXPECT_TRUE(ahead->KuvaMittaKangas1()->document()->wholePictureReady());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ahead));
        // Sharpened, as on the first paint after opening (a paint since may have drawn it plain).
        ahead->KuvaMittaKangas1()->setTeravoitetaanKuva(true);
        const QImage withHeadStart = ahead->KuvaMittaKangas1()->grab().toImage();

        // The same window opened without a head start draws the same pixels.
        App::instance()->Event_OpenDocument(file);
        KuvaIkkuna* plain = windowShowing(file, ahead);
        ASSERT_NE(plain, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plain));
        plain->KuvaMittaKangas1()->setTeravoitetaanKuva(true);
        const QImage without = plain->KuvaMittaKangas1()->grab().toImage();
        EXPECT_EQ(without, withHeadStart) << c.width;
        App::Shutdown();
    }
}

// The first file's decode takes long (held here): the start waits for no decode, so its windows
// and their menus come at once and the event loop serves them; the file's window shows without a
// picture, with the wait cursor, and takes the decode once it ends. A quit meanwhile is served.
TEST_F(StartupTest, TheFirstWindowsComeAtOnceWhileTheFirstFilesDecodeIsHeld)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("first.jpg"));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    ASSERT_TRUE(picture.save(file, "JPEG", 90));
    struct Release {
        ~Release() { platform::DecodeAhead::holdDecodes(false); }
    } release;

    for (const bool quitWhileHeld : {false, true}) {
        SCOPED_TRACE(quitWhileHeld ? "quit while held" : "decode let go");
        platform::DecodeAhead::holdDecodes(true);
        App::StartDocumentAhead(file);
        QElapsedTimer clock;
        clock.start();
        App::Startup({file});
        // Long before the hold could let anything go.
        EXPECT_LT(clock.elapsed(), 20000);
        ASSERT_EQ(platform::WindowList::instance().count(), 2);
        KuvaIkkuna* window = windowShowing(file, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(window->menuBar()->isVisible());
        EXPECT_FALSE(window->document()->hasPicture());
        EXPECT_TRUE(window->awaitsPicture());
        EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
        EXPECT_FALSE(window->KuvaMittaKangas1()->grab().isNull());
        EXPECT_TRUE(platform::DecodeAhead::isPendingFor(file));

        if (quitWhileHeld) {
            const QPointer<KuvaIkkuna> gone = window;
            Settings::setWholeNumber(Settings::Key::Sli_top, 77);
            App::Quit();
            EXPECT_EQ(platform::WindowList::instance().count(), 0);
            EXPECT_FALSE(platform::PreferenceStore::hasPendingWrites());
            EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("Sli_top")), QStringLiteral("77"));
            platform::DecodeAhead::holdDecodes(false);
            platform::DecodeAhead::discard();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(gone.isNull());
        } else {
            platform::DecodeAhead::holdDecodes(false);
            ASSERT_TRUE(QTest::qWaitFor([window] { return window->document()->hasPicture(); }, 60000));
            EXPECT_FALSE(platform::DecodeAhead::isPendingFor(file)); // the window took it
            EXPECT_FALSE(window->awaitsPicture());
            EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
            EXPECT_EQ(window->document()->pictureSize(), picture.size());
        }
        App::Shutdown();
    }
}

TEST_F(StartupTest, ClosingTheLastWindowQuitsAndWritesTheState)
{
    App* app = App::Startup();
    app->InfoListanPalstaleveydet = QStringLiteral("91,181,*");
    KuvaIkkuna* window = platform::WindowList::instance().first<KuvaIkkuna>();
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_EQ(AsetusModuuli::LueAsetus(QStringLiteral("InfoListanPalstaleveydet")), QStringLiteral("91,181,*"));
    EXPECT_FALSE(platform::PreferenceStore::hasPendingWrites());
}

// The stored state survives two real runs of the program.
TEST(ProgramRuns, StoredValuesRoundTripAcrossTwoRuns)
{
    QTemporaryDir config;
    QTemporaryDir pictures;
    const QString folder = pictures.path() + QStringLiteral("/holiday pictures from a long and winding journey");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString ini = config.path() + QStringLiteral("/Pikselora/Pikselora.ini");
    {
        QDir().mkpath(QFileInfo(ini).absolutePath());
        QSettings seed(ini, QSettings::IniFormat);
        seed.setValue(QStringLiteral("Sli_top"), QStringLiteral("12.9"));
        seed.setValue(QStringLiteral("Ili_left"), QStringLiteral("-3.7"));
        seed.setValue(QStringLiteral("ViimeksiAvattuKuvaKansio"), platform::Base64::encode(folder.toUtf8()));
        seed.sync();
    }
    auto runOnce = [&] {
        // Once start-up has finished (the program says so), end the session the way a desktop does.
        const testenv::ProgramOutcome run = testenv::runProgramUntilReady(config.path());
        ASSERT_NO_FATAL_FAILURE(testenv::expectEndedNormally(run));
    };
    runOnce();
    {
        QSettings after(ini, QSettings::IniFormat);
        EXPECT_EQ(after.value(QStringLiteral("Sli_top")).toString(), QStringLiteral("12"));
        EXPECT_EQ(after.value(QStringLiteral("Ili_left")).toString(), QStringLiteral("-3"));
        EXPECT_EQ(QString::fromUtf8(platform::Base64::decode(after.value(QStringLiteral("ViimeksiAvattuKuvaKansio")).toString())), folder);
    }
    runOnce();
    QSettings again(ini, QSettings::IniFormat);
    EXPECT_EQ(again.value(QStringLiteral("Sli_top")).toString(), QStringLiteral("12"));
    EXPECT_EQ(QString::fromUtf8(platform::Base64::decode(again.value(QStringLiteral("ViimeksiAvattuKuvaKansio")).toString())), folder);
}

// A PNG that states no resolution is decoded ahead before the application object exists and waits
// for it: the start goes on to show its window and the program ends normally.
// The first window needs neither the map's libraries nor the gazetteer's: they come with the
// location module, when a map or a place name is first asked for.
TEST(ProgramRuns, TheStartLoadsNoneOfTheMapsOrTheGazetteersLibraries)
{
    QTemporaryDir config;
    const QString photo = testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg"));
    const testenv::ProgramOutcome run = testenv::runProgramUntilReady(config.path(), {photo});
    ASSERT_NO_FATAL_FAILURE(testenv::expectEndedNormally(run));
    ASSERT_FALSE(run.libraries.isEmpty());
    for (const char* library : {"libpikselora_location.so", "libQt5Quick.so", "libQt5QuickWidgets.so", "libQt5Qml.so",
                                "libQt5Network.so", "libQt5Location.so", "libgeonames.so"}) {
        for (const QString& loaded : run.libraries)
            EXPECT_FALSE(loaded.startsWith(QLatin1String(library))) << loaded.toStdString();
    }
}

TEST(ProgramRuns, AStartWithAPngThatStatesNoResolutionShowsItsWindowAndEndsNormally)
{
    QTemporaryDir config;
    const QString png = testenv::fixture(QStringLiteral("png_layouts/rgb8_no_resolution.png"));
    const testenv::ProgramOutcome run = testenv::runProgramUntilReady(config.path(), {png});
    ASSERT_NO_FATAL_FAILURE(testenv::expectEndedNormally(run));
}

// GraphicsMagick, which loads on a worker from the program's first moment for a TIFF it reads,
// handles no signal: a SIGTERM that comes right after its module has loaded (before the application
// object exists, or after) runs the program's quit sequence, which writes the preferences, and the
// program ends with status 0.
TEST(ProgramRuns, ASigtermRightAfterGraphicsMagickHasLoadedEndsTheProgramNormally)
{
    QTemporaryDir pictures;
    // 16-bit samples in planes of their own: only GraphicsMagick reads them.
    sampletiff::Layout layout;
    layout.width = 1200;
    layout.height = 900;
    layout.bits = 16;
    layout.planar = PLANARCONFIG_SEPARATE;
    const QString planar = pictures.filePath(QStringLiteral("planar16.tif"));
    ASSERT_TRUE(sampletiff::write(planar, layout));

    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        QTemporaryDir config;
        const QString ini = config.path() + QStringLiteral("/Pikselora/Pikselora.ini");
        {
            QDir().mkpath(QFileInfo(ini).absolutePath());
            QSettings seed(ini, QSettings::IniFormat);
            seed.setValue(QStringLiteral("Sli_top"), QStringLiteral("12.9"));
            seed.sync();
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("HOME"), testenv::homeDir());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PIKSELORA_BINARY), {planar});
        ASSERT_TRUE(program.waitForStarted(10000));
        // The signal goes as soon as GraphicsMagick's library is in the process.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        bool loaded = false;
        QElapsedTimer clock;
        clock.start();
        while (!loaded && program.state() == QProcess::Running && clock.elapsed() < 60000) {
            if (maps.open(QIODevice::ReadOnly)) {
                loaded = maps.readAll().contains("libGraphicsMagick");
                maps.close();
            }
            if (!loaded) QThread::usleep(200);
        }
        ASSERT_TRUE(loaded);
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QByteArray printed = program.readAllStandardOutput();
        EXPECT_FALSE(printed.contains("Magick")) << printed.toStdString();
        // The quit sequence wrote the shared state in its stored form.
        QSettings after(ini, QSettings::IniFormat);
        EXPECT_EQ(after.value(QStringLiteral("Sli_top")).toString(), QStringLiteral("12"));
        EXPECT_TRUE(after.contains(QStringLiteral("InfoListanPalstaleveydet")));
    }
}

// A quit that comes while a large picture's whole decode still runs in the background (the window
// shows its reduced first look) waits for the decode, or drops it, before the application object and
// the libraries go: the program ends normally, every time.
TEST(ProgramRuns, QuitDuringTheWholeDecodeOfALargeTiffEndsNormally)
{
    QTemporaryDir config;
    QTemporaryDir pictures;
    // Deflate-compressed, so that the file is small and its whole decode long.
    sampletiff::Layout layout;
    layout.width = 8000;
    layout.height = 6000;
    layout.compression = COMPRESSION_ADOBE_DEFLATE;
    layout.rowsPerStrip = 64;
    const QString large = pictures.filePath(QStringLiteral("large.tif"));
    ASSERT_TRUE(sampletiff::write(large, layout));

    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        const testenv::ProgramOutcome run = testenv::runProgramUntilReady(config.path(), {large}, false);
        ASSERT_NO_FATAL_FAILURE(testenv::expectEndedNormally(run));
        EXPECT_FALSE(run.standardError.contains("QMutex")) << run.standardError.toStdString();
    }
}

} // namespace
