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
#include "window/CompanionWindows.h"
#include "window/LaskuriLuokka.h"
#include "window/SuurennusIkkuna.h"
#include "services/Settings.h"
#include "support/PaintCounter.h"

#include <QElapsedTimer>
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

} // namespace
