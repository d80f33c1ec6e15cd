// A picture shown reduced whose whole decode the process-wide budget refused: the commands that
// need every pixel (Save Selection As, the turns, the magnifier) ask for the whole picture again;
// while it cannot be had each tells the user why in a message box and logs it, leaving the picture
// and its crop as they were, and once memory allows they work.
#include "AppWindowTest.h"
#include "app/App.h"
#include "canvas/KuvaMittaKangas.h"
#include "document/ImageDocument.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "support/DeclaredSizeJpeg.h"
#include "window/CompanionWindows.h"
#include "window/LaskuriLuokka.h"
#include "window/SuurennusIkkuna.h"
#include "window/WholePictureCheck.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

namespace {

using namespace wintest;
using platform::PictureSizeLimit;

class RefusedWholePicture : public AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        App::instance()->Laskuri->stop();
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        ImageDocument::holdWholeDecodes(false);
        PictureSizeLimit::setProcessBytesOverride(-1);
        AppWindowTest::TearDown();
    }

    // Opens a JPEG that declares 4800 × 3200 (117 MiB while it is decoded; the window's first look,
    // reduced, a few MiB) with its whole decode held back, under a budget that holds the whole
    // picture beside what is held now with a few MiB to spare.
    KuvaIkkuna* openHeldDeclaredPicture()
    {
        const QString path = dir_.filePath(QStringLiteral("declared.jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpegDeclaring(4800, 3200)) < 0) return nullptr;
        file.close();
        PictureSizeLimit::setProcessBytesOverride(PictureSizeLimit::heldBytes() + 4800LL * 3200 * 8 + (8LL << 20));
        ImageDocument::holdWholeDecodes(true);
        KuvaIkkuna* w = openWindow();
        w->AvaaKuva(path);
        return w;
    }

    QTemporaryDir dir_;
};

TEST_F(RefusedWholePicture, CommandsThatNeedEveryPixelSayWhyTheyCannotRunAndWorkOnceMemoryAllows)
{
    KuvaIkkuna* w = openHeldDeclaredPicture();
    ASSERT_NE(w, nullptr);
    ImageDocument* document = w->document();
    // Other windows' pictures take 32 MiB before the whole decode begins.
    PictureSizeLimit::Reservation others = PictureSizeLimit::reserve(2048, 2048);
    ImageDocument::holdWholeDecodes(false);
    ASSERT_TRUE(others.isValid());
    ASSERT_TRUE(document->hasPicture());
    ASSERT_TRUE(waitUntil([&] { return document->wholePictureReady(); }));
    ASSERT_TRUE(document->wholePictureMissing()) << "the whole picture was not refused";
    const PictureCrop crop(10, 10, 410, 310);
    document->setCrop(crop);

    int dialogs = 0;
    platform::FileDialogs::setAnswerer([&dialogs](const platform::FileDialogRequest&) {
        ++dialogs;
        return QString();
    });
    const struct {
        const char* name;
        MenuName command;
    } commands[] = {{"Rotate or flip", MenuName::kMenuTyokalutkMenuPyoritaOikealle},
                    {"Rotate or flip", MenuName::kMenuTyokalutkMenuVaakapeilikuva},
                    {"Save Selection As", MenuName::kMenuArkistokMenuTallennaNimella},
                    {"Show Magnifier", MenuName::MenuTyokalutSuurennuslasi}};
    for (const auto& c : commands) {
        SCOPED_TRACE(nameOf(c.command));
        testenv::recorded().clear();
        platform::WindowList::instance().bringToFront(w);
        platform::MenuDispatcher::instance().choose(c.command);
        EXPECT_EQ(testenv::recorded().messageBoxes, QStringList{WholePictureCheck::messageText()});
        ASSERT_EQ(testenv::recorded().logLines.size(), 1);
        EXPECT_TRUE(testenv::recorded().logLines.first().contains(QLatin1String(c.name)))
            << s(testenv::recorded().logLines.first());
        EXPECT_TRUE(testenv::recorded().logLines.first().contains(QLatin1String("declared.jpg")));
        // Nothing was done to the picture or its crop, and nothing else was opened.
        EXPECT_EQ(document->pictureSize(), QSize(4800, 3200));
        EXPECT_EQ(document->crop(), crop);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(CompanionWindows::magnifierOf(w), nullptr);
    }

    // The other pictures are gone: the whole picture is had, the same commands work. It is
    // decoded again on a worker while the window waits for it (with the wait cursor), and the turn
    // follows its arrival.
    others.release();
    testenv::recorded().clear();
    platform::WindowList::instance().bringToFront(w);
    platform::MenuDispatcher::instance().choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle);
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return document->pictureSize() == QSize(3200, 4800); }));
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(document->wholePictureMissing());
    platform::WindowList::instance().bringToFront(w);
    platform::MenuDispatcher::instance().choose(MenuName::MenuTyokalutSuurennuslasi);
    EXPECT_NE(CompanionWindows::magnifierOf(w), nullptr);
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());
    platform::FileDialogs::setAnswerer([](const platform::FileDialogRequest&) { return QString(); });
}

// The magnifier opened while the whole decode still runs: when that decode is refused, the user is
// told why and the magnifier closes instead of staying empty.
TEST_F(RefusedWholePicture, AMagnifierWaitingForARefusedWholePictureSaysWhyAndCloses)
{
    KuvaIkkuna* w = openHeldDeclaredPicture();
    ASSERT_NE(w, nullptr);
    ImageDocument* document = w->document();
    ASSERT_FALSE(document->wholePictureReady());
    testenv::recorded().clear();
    platform::WindowList::instance().bringToFront(w);
    platform::MenuDispatcher::instance().choose(MenuName::MenuTyokalutSuurennuslasi);
    QPointer<SuurennusIkkuna> magnifier = CompanionWindows::magnifierOf(w);
    ASSERT_FALSE(magnifier.isNull());
    EXPECT_TRUE(testenv::recorded().messageBoxes.isEmpty());

    PictureSizeLimit::Reservation others = PictureSizeLimit::reserve(2048, 2048);
    ASSERT_TRUE(others.isValid());
    ImageDocument::holdWholeDecodes(false);
    ASSERT_TRUE(waitUntil([&] { return magnifier.isNull() || magnifier->isClosed(); }));
    EXPECT_EQ(testenv::recorded().messageBoxes, QStringList{WholePictureCheck::messageText()});
    EXPECT_EQ(CompanionWindows::magnifierOf(w), nullptr);
}

} // namespace
