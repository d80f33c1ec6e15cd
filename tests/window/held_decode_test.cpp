// A large picture's whole decode held back (the document's test seam) while the user works with
// the window: opening the magnifier, resizing the window and pressing keys are answered at once,
// nothing on the interface thread waits for the decode, the magnifier shows its caption meanwhile,
// and its pixels are the whole picture's as soon as the decode is let go, drawn on the document's
// signal without its timer.
#include "AppWindowTest.h"
#include "app/App.h"
#include "canvas/KuvaMittaKangas.h"
#include "canvas/SuurennusKangasLuokka.h"
#include "document/ImageDocument.h"
#include "platform/base/WorkerPool.h"
#include "window/CompanionWindows.h"
#include "window/WholePictureWait.h"
#include "window/LaskuriLuokka.h"
#include "window/SuurennusIkkuna.h"
#include "services/Settings.h"
#include "support/PaintCounter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using namespace wintest;

// A step the user takes must come back well before the held decode could let anything go.
constexpr qint64 kAnswerMs = 20000;

// A photograph-sized JPEG whose pixels differ from place to place, so that a misplaced or missing
// picture shows.
QString writeLargeJpeg(const QString& folder)
{
    QImage picture(2400, 1600, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) line[x] = qRgb((x / 8) & 0xFF, (y / 8) & 0xFF, ((x + y) / 16) & 0xFF);
    }
    const QString path = folder + QStringLiteral("/held.jpg");
    return picture.save(path, "JPEG", 95) ? path : QString();
}

class HeldWholeDecode : public MagnifierWindowTest {
protected:
    void SetUp() override
    {
        MagnifierWindowTest::SetUp();
        ImageDocument::holdWholeDecodes(true);
    }

    void TearDown() override
    {
        ImageDocument::holdWholeDecodes(false);
        MagnifierWindowTest::TearDown();
    }

    // Runs step and fails when it took so long that it must have waited for the held decode.
    static void answered(const char* what, const std::function<void()>& step)
    {
        QElapsedTimer clock;
        clock.start();
        step();
        EXPECT_LT(clock.elapsed(), kAnswerMs) << what << " waited";
    }
};

TEST_F(HeldWholeDecode, TheWindowAndItsMagnifierAnswerWhileTheWholePictureDecodesAndShowItOnArrival)
{
    const QString file = writeLargeJpeg(dir_.path());
    ASSERT_FALSE(file.isEmpty());

    // Opened in a small window, the picture comes reduced to a small first look, which the larger
    // sizes below have to draw enlarged.
    KuvaIkkuna* w = openWindow();
    w->setContentSize(320, 220);
    ImageDocument* document = w->document();
    QSignalSpy arrived(document, &ImageDocument::wholePictureArrived);
    answered("opening", [&] { w->AvaaKuva(file); });
    ASSERT_TRUE(document->hasPicture());
    ASSERT_EQ(document->pictureSize(), QSize(2400, 1600));
    // The first look is the reduced picture; the whole one is held back.
    ASSERT_LE(document->displayPicture().width(), 600);
    ASSERT_FALSE(document->wholePictureReady());

    platform::WindowList::instance().bringToFront(w);
    SuurennusIkkuna* m = nullptr;
    answered("the magnifier command", [&] {
        platform::MenuDispatcher::instance().choose(MenuName::MenuTyokalutSuurennuslasi);
        m = CompanionWindows::magnifierOf(w);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Canvas1()->KohdeIkkuna(), w);
    // Nothing of the picture yet, but the caption in its box at once.
    const QImage waiting = m->Canvas1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = waiting.pixel(150, 60);
    EXPECT_EQ(waiting.pixel(150, 150), background);
    EXPECT_EQ(waiting.pixel(250, 250), background);
    EXPECT_NE(waiting.pixel(4, 297), background);

    // Resizes (each drawn, with the reduced picture enlarged where it does not cover) and keys, each
    // answered while the decode is held.
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_TRUE(waitUntil([&] { return settled(w); }));
    const QSize sizes[] = {QSize(1200, 780), QSize(500, 360), QSize(1100, 740)};
    for (const QSize& size : sizes) {
        answered("a resize", [&] {
            w->setContentSize(size.width(), size.height());
            ASSERT_TRUE(waitUntil([&] { return !w->resizeSettling(); }));
            EXPECT_FALSE(c->grab().isNull());
        });
        EXPECT_FALSE(document->wholePictureReady());
    }
    ASSERT_TRUE(waitUntil([&] { return settled(w); }));
    for (const char key : {'-', '-', '+'}) {
        const int before = w->contentWidth();
        answered("a key", [&] {
            QTest::keyClick(w, key);
            flushPostedEvents();
            EXPECT_FALSE(c->grab().isNull());
        });
        EXPECT_EQ(w->contentWidth(), before + (key == '+' ? 20 : -20)) << key;
        ASSERT_TRUE(waitUntil([&] { return settled(w); }));
    }
    EXPECT_FALSE(document->wholePictureReady());
    EXPECT_EQ(arrived.count(), 0);
    const QImage stillWaiting = m->Canvas1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(stillWaiting.pixel(150, 150), background);

    // Let go: the magnifier draws the whole picture on the document's signal, not on its timer.
    m->Timer1()->stop();
    auto* paints = new testenv::PaintCounter(m->Canvas1());
    paints->setParent(m);
    flushPostedEvents();
    paints->paints = 0;
    ImageDocument::holdWholeDecodes(false);
    ASSERT_TRUE(arrived.wait(60000 * testenv::timeScale()));
    ASSERT_TRUE(document->wholePictureReady());
    ASSERT_TRUE(waitUntil([&] { return paints->paints > 0; }));

    // Without a hover the picture's top-left pixel sits at the centre, the rest follows at 100 %.
    const QImage whole = document->wholePicture().convertToFormat(QImage::Format_RGB32);
    const QImage shown = m->Canvas1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int wrong = 0;
    for (int y = 150; y < 280; y += 7) {
        for (int x = 150; x < 300; x += 7) {
            if (shown.pixel(x, y) != whole.pixel(x - 150, y - 150) && ++wrong <= 3)
                ADD_FAILURE() << "view " << x << "," << y << " should show picture pixel " << x - 150 << "," << y - 150;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shown.pixel(100, 100), background);
    EXPECT_NE(shown.pixel(4, 297), background);
}

// Opens the large picture with its whole decode held, crops it, and answers every save dialog
// with answer_ (Cancel unless a test sets a file), counting them.
class HeldWholeDecodeCommand : public HeldWholeDecode {
protected:
    void SetUp() override
    {
        HeldWholeDecode::SetUp();
        platform::FileDialogs::setAnswerer([this](const platform::FileDialogRequest&) {
            ++dialogs_;
            return answer_;
        });
        const QString file = writeLargeJpeg(dir_.path());
        ASSERT_FALSE(file.isEmpty());
        window_ = openWindow();
        window_->setContentSize(320, 220);
        window_->AvaaKuva(file);
        ASSERT_TRUE(window_->document()->hasPicture());
        ASSERT_FALSE(window_->document()->wholePictureReady());
        window_->document()->setCrop(PictureCrop(100, 100, 900, 700));
        ASSERT_TRUE(window_->document()->hasSavableCrop());
        platform::WindowList::instance().bringToFront(window_);
    }
    void TearDown() override
    {
        platform::FileDialogs::setAnswerer([](const platform::FileDialogRequest&) { return QString(); });
        HeldWholeDecode::TearDown();
    }

    // The window paints, on a request and after a resize, while a command waits.
    void expectPainting(KuvaIkkuna* w)
    {
        KuvaMittaKangas* c = w->KuvaMittaKangas1();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        testenv::PaintCounter paints(c);
        c->update();
        ASSERT_TRUE(waitUntil([&] { return paints.paints > 0; }));
        answered("a resize", [&] {
            const int before = paints.paints;
            w->setContentSize(w->contentWidth() + 60, w->contentHeight() + 40);
            ASSERT_TRUE(waitUntil([&] { return paints.paints > before && !w->resizeSettling(); }));
        });
    }

    int dialogs_ = 0;
    QString answer_;
    QPointer<KuvaIkkuna> window_;
};

// A turn needs every pixel: asked for twice while the whole decode is held, each ask comes back at
// once with the wait cursor on the window, which goes on painting and resizing; once the decode is
// let go the turn runs, once.
TEST_F(HeldWholeDecodeCommand, ACommandAskedForTwiceWhileTheWholePictureDecodesLeavesTheWindowAnsweringAndRunsOnce)
{
    KuvaIkkuna* w = window_;
    for (int ask = 0; ask < 2; ++ask) {
        answered("a turn", [&] { platform::MenuDispatcher::instance().choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle); });
        EXPECT_EQ(w->document()->pictureSize(), QSize(2400, 1600));
        EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);
        EXPECT_TRUE(w->wholePictureWait()->waiting());
    }
    ASSERT_NO_FATAL_FAILURE(expectPainting(w));
    EXPECT_FALSE(w->document()->wholePictureReady());
    EXPECT_EQ(w->document()->pictureSize(), QSize(2400, 1600));

    ImageDocument::holdWholeDecodes(false);
    ASSERT_TRUE(waitUntil([&] { return w->document()->pictureSize() == QSize(1600, 2400); }));
    flushPostedEvents();
    platform::WorkerPool::waitForIdle();
    flushPostedEvents();
    // Turned once, not twice.
    EXPECT_EQ(w->document()->pictureSize(), QSize(1600, 2400));
    EXPECT_FALSE(w->wholePictureWait()->waiting());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
}

// Save Selection As while the whole decode is held: its dialog needs no pixel and comes at once;
// the crop of that moment is written once the decode is let go, however the crop was changed
// meanwhile, and a second Ctrl+S while the save waits neither asks again nor writes twice.
TEST_F(HeldWholeDecodeCommand, SaveSelectionAsAsksForTheFileAtOnceAndWritesTheCropOfThatMomentLater)
{
    KuvaIkkuna* w = window_;
    answer_ = dir_.filePath(QStringLiteral("crop.jpg"));
    const QRectF area = w->document()->cropArea();
    const QSize expected(static_cast<int>(area.width()), static_cast<int>(area.height()));
    answered("Save Selection As", [&] { platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuTallennaNimella); });
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(QFile::exists(answer_));
    answered("Save Selection As again", [&] { platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuTallennaNimella); });
    EXPECT_EQ(dialogs_, 1);
    w->document()->setCrop(PictureCrop(10, 10, 300, 200));
    ASSERT_NO_FATAL_FAILURE(expectPainting(w));
    EXPECT_FALSE(QFile::exists(answer_));

    ImageDocument::holdWholeDecodes(false);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(answer_); }));
    flushPostedEvents();
    platform::WorkerPool::waitForIdle();
    flushPostedEvents();
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(QImageReader(answer_).size(), expected);
    EXPECT_FALSE(w->wholePictureWait()->waiting());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
}

// A quit that comes while commands wait for the held whole decode (a turn, and a save whose file
// was chosen) is served at once: every window closes and the shared state is written; the commands
// never run, not even once the decode is let go.
TEST_F(HeldWholeDecodeCommand, AQuitWhileACommandWaitsForTheWholePictureIsServedAndTheCommandNeverRuns)
{
    QPointer<ImageDocument> document = window_->document();
    answer_ = dir_.filePath(QStringLiteral("crop.jpg"));
    answered("a turn", [&] { platform::MenuDispatcher::instance().choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle); });
    answered("Save Selection As", [&] { platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuTallennaNimella); });
    EXPECT_EQ(dialogs_, 1);
    Settings::setWholeNumber(Settings::Key::Sli_top, 321);
    answered("the quit", [] { App::Quit(); });
    EXPECT_EQ(platform::WindowList::instance().count(), 0);
    EXPECT_FALSE(platform::PreferenceStore::hasPendingWrites());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window_.isNull());
    EXPECT_TRUE(document.isNull());

    ImageDocument::holdWholeDecodes(false);
    platform::WorkerPool::waitForIdle();
    flushPostedEvents();
    EXPECT_EQ(dialogs_, 1);
    EXPECT_FALSE(QFile::exists(answer_));
}

} // namespace