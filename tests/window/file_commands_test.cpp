// The File, Tools and Window commands that act on the window and its crop, and files dropped on the
// window.
#include "window/CropSaver.h"
#include "window/WindowTestSupport.h"

#include "services/WindowMenuItem.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>

using namespace wintest;

namespace {

// Fixture for the File, Tools and Window command tests; every helper is static, so tests call it
// without any state of the fixture.
class FileCommands : public WindowTest {
protected:
    // Goes through the shared menu dispatcher, so the command runs as a menu pick would; the
    // result is false for a disabled item, as the Save Selection As and File > Save tests expect.
    static bool choose(MenuName name) { return platform::MenuDispatcher::instance().choose(name); }

    // Crop editing is switched on with the corners, because Deselect is expected to turn it off
    // again only when a picture is shown.
    static void setCrop(KuvaMittaKangas* c, int xa, int ya, int xy, int yy)
    {
        c->setEditoiRajausta(true);
        c->setCropCorners(xa, ya, xy, yy);
    }

    // Sends a drag of these files over the window; returns whether the window accepted it, and
    // drops it when it did.
    static bool dragAndDrop(KuvaIkkuna* w, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first so that isAccepted afterwards shows only what the window's handler
        // decided.
        enter.ignore();
        QApplication::sendEvent(w, &enter);
        // A refused enter means no drop is sent at all, so the window never sees the drop event.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(w, &drop);
        return drop.isAccepted();
    }
};

TEST_F(FileCommands, DeselectClearsTheCropOnlyWithAPicture)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    setCrop(c, 10, 10, 50, 40);
    // Without a picture the command is still handled (true) but leaves both the corners and the
    // editing flag as they were.
    EXPECT_TRUE(choose(MenuName::kMenuTyokalutkMenuPoistaValinta));
    EXPECT_EQ(c->Xalas(), 10);
    EXPECT_TRUE(c->EditoiRajausta());

    c->document()->setPicture(cornerPicture(100, 80));
    // Sharpening is turned off here so that the check below shows Deselect turning it back on.
    c->setTeravoitetaanKuva(false);
    EXPECT_TRUE(choose(MenuName::kMenuTyokalutkMenuPoistaValinta));
    EXPECT_FALSE(c->EditoiRajausta());
    // Both the canvas-point and the picture-pixel corners must be zeroed, eight values in all.
    for (std::int64_t v : {c->Xalas(), c->Yalas(), c->Xylos(), c->Yylos(), c->KuvanXalas(), c->KuvanYalas(), c->KuvanXylos(), c->KuvanYylos()})
        EXPECT_EQ(v, 0);
    EXPECT_TRUE(c->teravoitetaanKuva());

    // By its shortcut.
    setCrop(c, 10, 10, 50, 40);
    activate(w);
    // Ctrl+D reaches the same command through the window's shortcut rather than the dispatcher.
    QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(c->Xylos(), 0);
    EXPECT_FALSE(c->EditoiRajausta());
}

TEST_F(FileCommands, SaveSelectionAsWithoutASavableCropShowsNothing)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    int dialogs = 0;
    // Counts every file dialog and answers it with an empty name, the same as Cancel.
    platform::FileDialogs::setAnswerer([&dialogs](const platform::FileDialogRequest&) {
        ++dialogs;
        return QString();
    });
    // With no picture the handler returns true without asking for a file.
    EXPECT_TRUE(w->_kMenuArkistokMenuTallennaNimella_Action()); // no picture
    c->document()->setPicture(cornerPicture(100, 80));
    // Left of or above the canvas, no width, no crop, and less than one picture pixel of the
    // enlarged picture.
    for (const QRect& r : {QRect(QPoint(-1, 10), QPoint(50, 40)), QRect(QPoint(10, -1), QPoint(50, 40)),
                           QRect(QPoint(10, 10), QPoint(10, 40)), QRect(QPoint(0, 0), QPoint(0, 0)),
                           QRect(QPoint(10, 10), QPoint(11, 11))}) {
        // A QRect built from two points gives those points back from left/top and right/bottom, so
        // each case passes its corners unchanged.
        setCrop(c, r.left(), r.top(), r.right(), r.bottom());
        EXPECT_TRUE(w->_kMenuArkistokMenuTallennaNimella_Action());
    }
    EXPECT_EQ(dialogs, 0);
    // No crop image is built by any of the refused attempts.
    EXPECT_TRUE(w->cropSaver()->RajattuKuva().isNull());
    // Disabled, the item's shortcut reaches nothing either.
    EXPECT_FALSE(choose(MenuName::kMenuArkistokMenuTallennaNimella));
}

// A selection dragged from the picture's top-left corner is saved by the command's shortcut and
// by its menu item.
TEST_F(FileCommands, ASelectionFromThePicturesCornerIsSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("corner.png"));
    ASSERT_TRUE(cornerPicture(380, 240).save(source, "PNG"));
    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(source);
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_FALSE(c->document()->wholePicture().isNull());
    // The canvas is laid out once the drawn picture, the canvas width less its empty strip, is
    // wider than zero.
    ASSERT_TRUE(waitUntil([c] { return c->width() - c->tyhjaLeveys() > 0; }));

    QStringList answers;
    QList<platform::FileDialogRequest> requests;
    platform::FileDialogs::setAnswerer([&](const platform::FileDialogRequest& request) {
        requests << request;
        // Each dialog takes the next queued file name; an empty queue answers Cancel.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });

    // From the picture's top-left corner, which QTest cannot name (it takes (0, 0) for the centre).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(c->mapToGlobal(QPoint(0, 0))), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Press at local (0, 0) with its matching global point, so the crop starts exactly at the
    // picture's corner.
    QApplication::sendEvent(c, &press);
    QTest::mouseMove(c, QPoint(60, 40));
    QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
    ASSERT_TRUE(c->EditoiRajausta());
    ASSERT_EQ(c->Xalas(), 0);
    ASSERT_EQ(c->Yalas(), 0);

    answers << dir.filePath(QStringLiteral("by-shortcut.png"));
    activate(w);
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return requests.size() == 1; }));
    const QImage shortcutCrop(dir.filePath(QStringLiteral("by-shortcut.png")));
    ASSERT_FALSE(shortcutCrop.isNull());
    // The crop is 120 points wide, so its width in pixels is 380 divided by the points drawn per
    // 120; for example, a picture drawn 760 points wide gives 380 / (760 / 120) = 60 pixels.
    EXPECT_EQ(shortcutCrop.width(), static_cast<int>(380.0 / ((c->width() - c->tyhjaLeveys()) / 120.0)));
    // The picture's own top-left pixel is the crop's.
    EXPECT_EQ(shortcutCrop.pixelColor(0, 0), QColor(255, 0, 0));

    answers << dir.filePath(QStringLiteral("by-menu.png"));
    EXPECT_TRUE(choose(MenuName::kMenuArkistokMenuTallennaNimella));
    // The menu item asks for a second file and writes a crop identical to the shortcut's.
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("by-menu.png"))), shortcutCrop);
}

TEST_F(FileCommands, SaveIsNeverEnabledAndRevealInFinderHasNoEffect)
{
    KuvaIkkuna* w = openWindow();
    w->KuvaMittaKangas1()->document()->setPicture(cornerPicture(10, 10));
    w->setKohdeTiedosto(fixture("jpeg_canon_eos_d60_300dpi.jpg"));
    // The item is disabled, so the dispatcher reports false.
    EXPECT_FALSE(choose(MenuName::MenuFileTallenna));
    // Reveal is handled but opens no window and leaves the target file as it was.
    EXPECT_TRUE(choose(MenuName::ArkistoMenuPalajastaFinderissa));
    EXPECT_EQ(platform::WindowList::instance().count(), 1);
    EXPECT_EQ(w->KohdeTiedosto(), fixture("jpeg_canon_eos_d60_300dpi.jpg"));
}

// File > Save's handler, called as the menu would call it (its item stays disabled): the whole
// picture goes through the picture-export dialog, and the name chosen there decides the format.
TEST_F(FileCommands, SaveExportsTheWholePictureInTheFormatItsNameAsksFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("corner.png"));
    ASSERT_TRUE(cornerPicture(120, 90).save(source, "PNG"));

    QString answer;
    QList<platform::FileDialogRequest> requests;
    platform::FileDialogs::setAnswerer([&](const platform::FileDialogRequest& request) {
        requests << request;
        return answer;
    });

    // No picture: no dialog.
    KuvaIkkuna* empty = openWindow();
    // The handler is called directly, past the disabled menu item; with no picture it still
    // returns true and shows no dialog.
    EXPECT_TRUE(empty->_MenuFileTallenna_Action());
    EXPECT_TRUE(requests.isEmpty());
    empty->close();

    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(source);
    ASSERT_FALSE(w->document()->wholePicture().isNull());

    struct Case {
        const char* typed;
        const char* written;
        const char* format;
    };
    const Case cases[] = {
        {"whole", "whole.png", "png"},
        {"whole.jpg", "whole.jpg", "jpeg"},
        {"whole.JPEG", "whole.JPEG", "jpeg"},
        {"whole.TIF", "whole.TIF", "tiff"},
        {"whole.bmp", "whole.png", "png"}, // a format the export does not write becomes the source's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        requests.clear();
        // The answer is set before the call, since the answerer reads it when the dialog is
        // requested.
        answer = dir.filePath(QLatin1String(c.typed));
        EXPECT_TRUE(w->_MenuFileTallenna_Action());
        ASSERT_EQ(requests.size(), 1);
        EXPECT_TRUE(requests[0].save);
        // Title, suggested name and first suffix come from the source, a PNG, whatever name the
        // user types.
        EXPECT_EQ(s(requests[0].title), "Save");
        EXPECT_EQ(s(requests[0].suggestedName), "Untitled.png");
        ASSERT_FALSE(requests[0].suffixes.isEmpty());
        EXPECT_EQ(s(requests[0].suffixes.first()), "png");
        const QString written = dir.filePath(QLatin1String(c.written));
        QImageReader reader(written);
        // QImageReader::format reads the file's contents, so this checks the bytes written, not
        // just the name.
        EXPECT_EQ(reader.format().toStdString(), c.format);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), QSize(120, 90));
        // JPEG is lossy, so exact colours are checked only for the other formats.
        if (std::string(c.format) != "jpeg") {
            EXPECT_EQ(back.pixelColor(0, 0), QColor(255, 0, 0));
            EXPECT_EQ(back.pixelColor(119, 89), QColor(255, 255, 0));
        }
        // Removed so that the listing below would show any stray file, such as a whole.bmp left by
        // the last case.
        QFile::remove(written);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("corner.png")});

    // Cancelled: nothing is written.
    requests.clear();
    // An empty answer is the dialog's Cancel.
    answer.clear();
    EXPECT_TRUE(w->_MenuFileTallenna_Action());
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("corner.png")});

    // A JPEG source suggests a JPEG file.
    w->AvaaKuva(fixture("jpeg_canon_eos_d60_300dpi.jpg"));
    ASSERT_FALSE(w->document()->wholePicture().isNull());
    requests.clear();
    // Typed without a suffix; the file is expected as camera.jpg.
    answer = dir.filePath(QStringLiteral("camera"));
    EXPECT_TRUE(w->_MenuFileTallenna_Action());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(s(requests[0].suggestedName), "Untitled.jpg");
    const QImage camera(dir.filePath(QStringLiteral("camera.jpg")));
    ASSERT_FALSE(camera.isNull());
    // The export is the whole picture, not the part shown.
    EXPECT_EQ(camera.size(), w->KuvaMittaKangas1()->document()->wholePicture().size());
}

TEST_F(FileCommands, CloseClosesTheFrontImageWindowAndItsEntry)
{
    KuvaIkkuna* a = openWindow();
    KuvaIkkuna* b = openWindow();
    // QPointer becomes null once a window is deleted, which shows which window Close removed.
    QPointer<KuvaIkkuna> ga(a), gb(b);
    ASSERT_EQ(windowEntries().size(), 2);
    // b, opened last, is the front window and the one closed.
    EXPECT_TRUE(choose(MenuName::kMenuArkistokMenuSulje));
    // Runs the pending deleteLater so that the closed window is actually gone before checking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gb.isNull());
    EXPECT_FALSE(ga.isNull());
    ASSERT_EQ(windowEntries().size(), 1);
    // The only Window menu entry left is a's.
    EXPECT_EQ(windowEntries().at(0), a->winMenu());

    activate(a);
    // Ctrl+W closes the last window and empties the Window menu.
    QTest::keyClick(a, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ga.isNull());
    EXPECT_TRUE(windowEntries().isEmpty());
}

TEST_F(FileCommands, MinimizeAndZoom)
{
    KuvaIkkuna* w = openWindow();
    EXPECT_TRUE(choose(MenuName::WindowMenuZoomaa));
    EXPECT_TRUE(waitUntil([w] { return w->isZoomed(); }));
    EXPECT_TRUE(choose(MenuName::WindowMenuZoomaa));
    EXPECT_TRUE(waitUntil([w] { return !w->isZoomed(); }));
    // After the second Zoom the content is 760 x 500 again.
    EXPECT_TRUE(waitUntil([w] { return w->contentWidth() == 760 && w->contentHeight() == 500; }));

    EXPECT_TRUE(choose(MenuName::WindowMenuPienenna));
    EXPECT_TRUE(waitUntil([w] { return w->isMinimized(); }));
    // showAndRaise is what brings the window back from being minimized; Ctrl+M then minimizes it
    // again.
    w->showAndRaise();
    EXPECT_TRUE(waitUntil([w] { return !w->isMinimized(); }));
    activate(w);
    QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([w] { return w->isMinimized(); }));
}

TEST_F(FileCommands, DropOpensTheFirstFileOfTheImageType)
{
    KuvaIkkuna* w = openWindow();
    const QString tif = fixture("tiff_rgb8_icc_srgb_96dpi.tif");
    const QString jpg = fixture("jpeg_canon_eos_d60_300dpi.jpg");
    EXPECT_TRUE(dragAndDrop(w, {QUrl::fromLocalFile(tif), QUrl::fromLocalFile(jpg)}));
    // Only the first URL is opened, even though both are TIFF or JPEG.
    EXPECT_EQ(w->KohdeTiedosto(), tif); // only the first file
    // Opening starts Timer2, the timer that waits for a zoom percentage to show.
    EXPECT_TRUE(w->Timer2()->isActive());

    EXPECT_TRUE(dragAndDrop(w, {QUrl::fromLocalFile(jpg)}));
    EXPECT_EQ(w->KohdeTiedosto(), jpg);
}

TEST_F(FileCommands, DropRefusesOtherFiles)
{
    KuvaIkkuna* w = openWindow();
    const QString png = fixture("png_rgba_icc_exif_144dpi.png");
    const QString tif = fixture("tiff_rgb8_icc_srgb_96dpi.tif");
    // A PNG first refuses the whole drag, even when a TIFF follows it.
    EXPECT_FALSE(dragAndDrop(w, {QUrl::fromLocalFile(png)}));
    EXPECT_FALSE(dragAndDrop(w, {QUrl::fromLocalFile(png), QUrl::fromLocalFile(tif)}));
    // A URL that is not a local file is refused.
    EXPECT_FALSE(dragAndDrop(w, {QUrl(QStringLiteral("https://example.invalid/picture.jpg"))}));
    EXPECT_FALSE(dragAndDrop(w, {}));
    EXPECT_TRUE(w->KohdeTiedosto().isEmpty());
    // Nothing was opened, so the title is still the program's own.
    EXPECT_EQ(s(w->windowTitle()), "PIcture");
}

TEST_F(FileCommands, OpeningAFileTheCanvasCannotShowLeavesTheWindowEmpty)
{
    KuvaIkkuna* w = openWindow();
    const QString missing = testenv::homeDir() + QStringLiteral("/no-such-picture.jpg");
    // An empty path opens nothing and starts no timer.
    w->AvaaKuva(QString()); // nothing
    EXPECT_TRUE(w->KohdeTiedosto().isEmpty());
    EXPECT_FALSE(w->Timer2()->isActive());

    // The crop corner and the label are set first, so the checks below show that opening resets
    // them.
    w->KuvaMittaKangas1()->setCropCorners(7, w->KuvaMittaKangas1()->Yalas(), w->KuvaMittaKangas1()->Xylos(), w->KuvaMittaKangas1()->Yylos());
    w->Prosenttimaara()->setText(QStringLiteral("12.0 %"));
    w->AvaaKuva(missing);
    // The path is remembered even though no picture could be decoded.
    EXPECT_EQ(w->KohdeTiedosto(), missing); // kept, although nothing could be shown
    EXPECT_TRUE(w->document()->wholePicture().isNull());
    EXPECT_EQ(s(w->windowTitle()), "PIcture");
    EXPECT_TRUE(w->TiedostoPolku()->text().isEmpty());
    EXPECT_EQ(s(w->winMenu()->text()), "PIcture");
    EXPECT_EQ(w->KuvaMittaKangas1()->Xalas(), 0);
    EXPECT_TRUE(w->Prosenttimaara()->text().isEmpty());
    // A fit is still requested and both timers start, with nothing to show.
    EXPECT_TRUE(w->KokoaMuutetaan());
    EXPECT_TRUE(w->Timer2()->isActive());
    EXPECT_TRUE(w->Timer3()->isActive());
    EXPECT_TRUE(w->KuvaMittaKangas1()->teravoitetaanKuva());
}

} // namespace
