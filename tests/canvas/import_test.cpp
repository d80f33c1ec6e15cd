// Importing files into the canvas: what each kind of source leaves on the canvas, what an
// unreadable file writes to the log, and what an import resets and keeps.
#include "CanvasTestSupport.h"
#include "canvas/KuvaMittaKangas.h"
#include "platform/shell/DefaultApplication.h"
#include "support/PaintCounter.h"
#include "support/SampleFacts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// The bytes of a literal, without its terminating zero.
template <std::size_t N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's terminating zero, so N - 1 keeps embedded zero bytes, as in the
    // Photoshop and TIFF cases below; a constructor that stops at the first zero would cut those
    // contents short.
    return QByteArray(text, static_cast<int>(N - 1));
}

using testenv::PaintCounter;

// Each test gets a fresh host canvas, a temporary directory for renamed or written files, and an
// opener hook that records the paths handed to the default application.
class CanvasImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The recorded log and message boxes are shared across tests, so they are emptied before
        // each one.
        testenv::recorded().clear();
        opened.clear();
        // The hook captures this, so TearDown clears it before the fixture is destroyed.
        platform::DefaultApplication::setOpener([this](const QString& path) { opened << path; });
        canvas = host.canvas;
        canvas->installEventFilter(&counter);
        // Pending events are delivered before the count is zeroed, so only paints caused by the
        // test itself are counted.
        QApplication::processEvents();
        counter.paints = 0;
    }
    void TearDown() override { platform::DefaultApplication::setOpener(nullptr); }

    // Imports and lets the requested repaint happen.
    void import(const QString& path)
    {
        // The crop corners are reset first so a crop from an earlier case cannot carry over;
        // processEvents then delivers the repaint the import requests.
        canvas->NollaaRajauspisteet();
        canvas->TuoKuva(path);
        QApplication::processEvents();
    }

    QString copyFixture(const QString& fixture, const QString& name)
    {
        const QString target = dir.filePath(name);
        // QFile::copy does not overwrite an existing file, so an earlier copy under the same name
        // is removed first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(testenv::fixture(fixture), target));
        return target;
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString target = dir.filePath(name);
        QFile f(target);
        // Truncate lets the same name be written again with shorter content.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return target;
    }

    canvastest::Host host;
    KuvaMittaKangas* canvas = nullptr;
    PaintCounter counter;
    QStringList opened;
    // QTemporaryDir removes itself and the files in it when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(CanvasImportTest, EverySourceKindLeavesItsFacts)
{
    for (const testenv::SampleFacts& c : testenv::sampleFacts()) {
        SCOPED_TRACE(c.fixture);
        // The log and the paint count are reset for each sample, so each case's checks see only
        // its own import.
        testenv::recorded().clear();
        counter.paints = 0;
        import(testenv::fixture(QString::fromLatin1(c.fixture)));

        ASSERT_FALSE(canvas->document()->wholePicture().isNull());
        EXPECT_EQ(canvas->document()->wholePicture().width(), c.width);
        EXPECT_EQ(canvas->document()->wholePicture().height(), c.height);
        EXPECT_EQ(canvas->OnTIFFkuva(), c.tiff);
        EXPECT_EQ(canvas->OnJPEGkuva(), c.jpeg);
        EXPECT_EQ(canvas->OnPNGkuva(), c.png);
        EXPECT_EQ(canvas->KuvanUTI(), QString::fromLatin1(c.typeIdentifier));
        // A null colour model means the sample fixes none; the canvas must still report a nonempty
        // one.
        if (c.colourModel) {
            EXPECT_EQ(canvas->varitila(), QString::fromLatin1(c.colourModel));
        }
        EXPECT_FALSE(canvas->varitila().isEmpty());
        EXPECT_EQ(canvas->TiffinVariMuoto(), c.samples);
        EXPECT_EQ(canvas->TiffinPikselisyvyys(), c.bits);
        EXPECT_EQ(!canvas->ColorProfiili().isEmpty(), c.profile);
        // The TIFF object exists exactly when the source counts as TIFF.
        EXPECT_EQ(canvas->TiffKuva() != nullptr, c.tiff);
        EXPECT_TRUE(canvas->propertiesImageKuva() != nullptr);
        EXPECT_GE(counter.paints, 1) << "the import asks for a repaint";
        // A good import logs nothing; on failure the lines are printed joined with '|'.
        EXPECT_TRUE(testenv::recorded().logLines.isEmpty()) << testenv::recorded().logLines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(CanvasImportTest, TheProfileIsTheSourcesIccProfile)
{
    import(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    // An ICC header is 128 bytes, with its signature at byte 36 and its colour space at byte 16,
    // so the profile must be the source's own ICC data.
    ASSERT_GE(canvas->ColorProfiili().size(), 128);
    EXPECT_EQ(canvas->ColorProfiili().mid(36, 4), QByteArray("acsp"));
    EXPECT_EQ(canvas->ColorProfiili().mid(16, 4), QByteArray("RGB "));
}

TEST_F(CanvasImportTest, TheFormatFollowsTheExtensionInAnyLetterCase)
{
    struct Case {
        const char* fixture;
        const char* name;
        bool tiff, jpeg, png;
        const char* uti;
    };
    const Case cases[] = {
        {"tiff_gray8_125dpi.tif", "scan.TIFF", true, false, false, "public.tiff"},
        {"tiff_gray8_125dpi.tif", "scan.Tif", true, false, false, "public.tiff"},
        {"jpeg_sony_dsc-hx5v_gps.jpg", "photo.JPEG", false, true, false, "public.jpeg"},
        {"jpeg_sony_dsc-hx5v_gps.jpg", "photo.JPG", false, true, false, "public.jpeg"},
        {"png_gray_alpha_72dpi.png", "pic.PNG", false, false, true, "public.png"},
        {"gif_logo_transparent.gif", "anim.GIF", false, false, false, "com.compuserve.gif"},
        // Names outside the table: no flag and no type.
        {"png_gray_alpha_72dpi.png", "noextension", false, false, false, ""},
        {"png_gray_alpha_72dpi.png", "picture.bmp", false, false, false, ""},
        // The content is not looked at: a JPEG named .png counts as PNG.
        {"jpeg_sony_dsc-hx5v_gps.jpg", "misnamed.png", false, false, true, "public.png"},
    };
    // Each fixture is copied under a new name, so only the name's extension decides the flags and
    // the type identifier.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        import(copyFixture(QString::fromLatin1(c.fixture), QString::fromLatin1(c.name)));
        ASSERT_FALSE(canvas->document()->wholePicture().isNull());
        EXPECT_EQ(canvas->OnTIFFkuva(), c.tiff);
        EXPECT_EQ(canvas->OnJPEGkuva(), c.jpeg);
        EXPECT_EQ(canvas->OnPNGkuva(), c.png);
        EXPECT_EQ(canvas->KuvanUTI(), QString::fromLatin1(c.uti));
    }
}

TEST_F(CanvasImportTest, AnUndecodableFileIsLoggedByItsContentTypeAndHandedOver)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* line;
    };
    const Case cases[] = {
        {"x.psd", bytes("8BPS\x00\x01 not really a Photoshop document"),
         "(Warning) Pikselora cannot read this Photoshop document (x.psd)."},
        {"scan.pdf", QByteArray("%PDF-1.4\n% just text\n%%EOF\n"),
         "(Warning) For some unknown reason Pikselora cannot read this PDF file (scan.pdf)."},
        {"broken.jpg", bytes("\xFF\xD8\xFF\xE0 this is not a JPEG"),
         "(Warning) For some unknown reason Pikselora cannot read this JPEG file (broken.jpg)."},
        {"broken.tif", bytes("II*\x00 garbage"),
         "(Warning) For some unknown reason Pikselora cannot read this TIFF file (broken.tif)."},
        {"broken.png", QByteArrayLiteral("\x89PNG\r\n\x1a\n garbage"),
         "(Warning) For some unknown reason Pikselora cannot read this PNG file (broken.png)."},
        {"figure.eps", QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"),
         "(Warning) For some unknown reason Pikselora cannot read this PostScript file (figure.eps)."},
        {"notes.txt", QByteArray("plain words\n"),
         "(Warning) For some unknown reason Pikselora cannot read this file (notes.txt)."},
    };
    // Each broken file is imported twice, once with a crop in edit mode and once during a
    // rubber-band drag, so both kinds of pending interaction are shown to end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QString::fromLatin1(c.name), c.content);
        // A rubber band being dragged, then a crop in edit mode: each import ends either.
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(editing ? "crop in edit mode" : "rubber band");
            if (editing) {
                // Canvas corners and a document crop are both set, so the checks below cover both
                // being reset.
                canvas->setCropCorners(10, 10, 50, 60);
                canvas->document()->setCrop({5, 0, 0, 0});
                canvas->setEditoiRajausta(true);
            } else {
                canvas->setEditoiRajausta(false);
                // A press and a move start the rubber band that the import must end.
                canvastest::sendMouse(canvas, QEvent::MouseButtonPress, {20, 20});
                canvastest::sendMouse(canvas, QEvent::MouseMove, {30, 30});
                ASSERT_TRUE(canvas->raahausMenossa());
            }
            testenv::recorded().clear();
            opened.clear();
            counter.paints = 0;

            // TuoKuva is called without processEvents, so the checks see the state right after the
            // import returns.
            canvas->TuoKuva(path);

            EXPECT_TRUE(canvas->document()->wholePicture().isNull());
            // Exactly one log line names the content kind and the file; the path also goes to the
            // opener, and no message box appears.
            ASSERT_EQ(testenv::recorded().logLines.size(), 1);
            EXPECT_EQ(testenv::recorded().logLines.first(), QString::fromLatin1(c.line));
            EXPECT_EQ(opened, QStringList{path});
            EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
            // The canvas corners and the crop's left edge in picture pixels all come back as zero.
            EXPECT_EQ(canvas->Xalas() + canvas->Yalas() + canvas->Xylos() + canvas->Yylos() + canvas->KuvanXalas(), 0);
            EXPECT_FALSE(canvas->EditoiRajausta());
            EXPECT_FALSE(canvas->raahausMenossa());
            // The release ends the mouse sequence, so the next round starts with no button held.
            canvastest::sendMouse(canvas, QEvent::MouseButtonRelease, {30, 30});
        }
        // After both rounds no format flag or type identifier is left from the unreadable file.
        EXPECT_FALSE(canvas->OnJPEGkuva() || canvas->OnPNGkuva() || canvas->OnTIFFkuva());
        EXPECT_TRUE(canvas->KuvanUTI().isEmpty());
    }
}

TEST_F(CanvasImportTest, AnImportResetsThePictureStateAndKeepsTheDisplaySettings)
{
    import(testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif")));
    // A hover, a resize under way and an edge grabbed in a crop's edit mode: the import ends them.
    canvastest::sendMouse(canvas, QEvent::MouseMove, {33, 44});
    // The hover is recorded in canvas points.
    ASSERT_EQ(canvas->KelluvaX(), 33);
    canvas->setCropCorners(10, 12, 100, 120);
    canvas->document()->setCrop({0, 0, 400, 0});
    canvas->setEditoiRajausta(true);
    // A press one point right of the left crop edge grabs that edge in edit mode.
    canvastest::sendMouse(canvas, QEvent::MouseButtonPress, {static_cast<int>(canvas->Xalas()) + 1, 60});
    ASSERT_TRUE(canvas->EditoiRajausta());
    ASSERT_TRUE(canvas->XalasSiirtyy());
    // This marks a window resize as under way, which the import must end.
    canvas->resizeStarted();
    ASSERT_TRUE(canvas->KuvanSuurennusMenossa());
    // The resolution and these three display settings must survive the import.
    canvas->document()->setResolution(150.0);
    canvas->setNayta_cm(false);
    canvas->setNayta_pt(false);
    canvas->setKaytaMaskia(true);
    // The empty strip right of the drawn picture: a canvas 760 wide less the 480 drawn.
    ASSERT_EQ(canvas->tyhjaLeveys(), 280) << "the 128 x 128 source is drawn 480 x 480";

    // The new source is a PNG, so the TIFF object and the profile from the first picture must not
    // be kept.
    canvas->TuoKuva(testenv::fixture(QStringLiteral("png_gray_alpha_72dpi.png")));

    EXPECT_FALSE(canvas->document()->wholePicture().isNull());
    EXPECT_EQ(canvas->TiffKuva(), nullptr);
    EXPECT_TRUE(canvas->ColorProfiili().isEmpty());
    EXPECT_EQ(canvas->Xalas() + canvas->Yalas() + canvas->Xylos() + canvas->Yylos() + canvas->KuvanXylos(), 0);
    EXPECT_FALSE(canvas->EditoiRajausta());
    EXPECT_FALSE(canvas->XalasSiirtyy());
    EXPECT_FALSE(canvas->KuvanSuurennusMenossa());
    EXPECT_EQ(canvas->KelluvaX(), 0);
    EXPECT_EQ(canvas->KelluvaY(), 0);
    EXPECT_FALSE(canvas->OnTIFFkuva());
    // The resolution stays the 150 set before the import.
    EXPECT_EQ(canvas->dpiarvo(), 150.0);
    EXPECT_FALSE(canvas->Nayta_cm());
    EXPECT_FALSE(canvas->Nayta_pt());
    EXPECT_TRUE(canvas->Nayta_px() && canvas->Nayta_in() && canvas->Nayta_ppi());
    EXPECT_TRUE(canvas->KaytaMaskia());
    // The fit follows the new picture at once, before any paint: 8 x 12 pixels are drawn 320 x 480.
    EXPECT_EQ(canvas->tyhjaLeveys(), 440);
    // 480 / 12 = 40, so the 8 pixels are drawn 320 wide, leaving 760 - 320 = 440 on the right,
    // nothing below, and a scale of 4000 percent.
    EXPECT_EQ(canvas->tyhjaKorkeus(), 0);
    EXPECT_DOUBLE_EQ(canvas->Prosentti(), 4000.0);
    // This releases the button pressed on the crop edge.
    canvastest::sendMouse(canvas, QEvent::MouseButtonRelease, {0, 0});
}

} // namespace
