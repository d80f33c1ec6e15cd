// The roads by which a file reaches an image window: File > Open, the toolbar's Open, a document
// from the file manager, and the application's New and About commands.
#include "window/WindowTestSupport.h"

#include "app/App.h"
#include "services/WindowMenuItem.h"
#include "window/AboutIkkuna.h"

#include <QFileInfo>
#include <QLabel>

using namespace wintest;

namespace {

class OpenRoads : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        App::Startup();
        platform::FileDialogs::setAnswerer([this](const platform::FileDialogRequest& r) {
            requests_ << r;
            return answer_;
        });
    }

    void TearDown() override
    {
        App::Shutdown();
        WindowTest::TearDown();
    }

    static QList<KuvaIkkuna*> imageWindows()
    {
        QList<KuvaIkkuna*> out;
        for (QWidget* w : platform::WindowList::instance().windows()) {
            if (auto* k = qobject_cast<KuvaIkkuna*>(w)) out << k;
        }
        return out;
    }

    // The image window that is not the given one (the window lists's order follows activations,
    // which arrive later).
    static KuvaIkkuna* otherThan(const KuvaIkkuna* known)
    {
        for (KuvaIkkuna* w : imageWindows()) {
            if (w != known) return w;
        }
        return nullptr;
    }

    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static bool choose(MenuName name) { return platform::MenuDispatcher::instance().choose(name); }

    QString answer_;
    QList<platform::FileDialogRequest> requests_;
};

TEST_F(OpenRoads, StartUpOpensOneEmptyDefaultWindow)
{
    const QList<KuvaIkkuna*> windows = imageWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.at(0)->document()->wholePicture().isNull());
    EXPECT_EQ(s(windows.at(0)->windowTitle()), "PIcture");
    ASSERT_EQ(windowEntries().size(), 1);
    EXPECT_EQ(s(windowEntries().at(0)->text()), "PIcture");
}

TEST_F(OpenRoads, FileOpenReplacesTheEmptyDefaultWindow)
{
    QPointer<KuvaIkkuna> defaultWindow(imageWindows().at(0));
    answer_ = fixture("jpeg_canon_eos_d60_300dpi.jpg");
    EXPECT_TRUE(choose(MenuName::kMenuArkistokMenuAvaa));
    settle();
    EXPECT_TRUE(defaultWindow.isNull());
    const QList<KuvaIkkuna*> windows = imageWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(s(windows.at(0)->windowTitle()), "jpeg_canon_eos_d60_300dpi.jpg");
    EXPECT_FALSE(windows.at(0)->document()->wholePicture().isNull());
    EXPECT_TRUE(windows.at(0)->isVisible());
    EXPECT_EQ(s(App::instance()->ViimeksiAvattuKuvaKansio), s(QFileInfo(answer_).absolutePath()));
    ASSERT_EQ(windowEntries().size(), 1);
    EXPECT_EQ(s(windowEntries().at(0)->text()), "jpeg_canon_eos_d60_300dpi.jpg");
}

TEST_F(OpenRoads, FileOpenWithAPictureShownOpensANewWindow)
{
    KuvaIkkuna* first = imageWindows().at(0);
    first->AvaaKuva(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    ASSERT_FALSE(first->document()->wholePicture().isNull());
    answer_ = fixture("jpeg_canon_eos_d60_300dpi.jpg");
    activate(first);
    QTest::keyClick(first, Qt::Key_O, Qt::ControlModifier);
    settle();
    ASSERT_EQ(imageWindows().size(), 2);
    KuvaIkkuna* added = otherThan(first);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(s(added->windowTitle()), "jpeg_canon_eos_d60_300dpi.jpg");
    EXPECT_EQ(s(first->windowTitle()), "tiff_rgb8_icc_srgb_96dpi.tif");
}

TEST_F(OpenRoads, FileOpenClosesAnEmptyWindowBehindAndStillOpensANewOne)
{
    QPointer<KuvaIkkuna> empty(imageWindows().at(0));
    auto* front = new KuvaIkkuna();
    front->AvaaKuva(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    activate(front);
    ASSERT_EQ(platform::WindowList::instance().at(0), front);
    answer_ = fixture("jpeg_canon_eos_d60_300dpi.jpg");
    choose(MenuName::kMenuArkistokMenuAvaa);
    settle();
    EXPECT_TRUE(empty.isNull());
    ASSERT_EQ(imageWindows().size(), 2);
    KuvaIkkuna* added = otherThan(front);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(s(added->windowTitle()), "jpeg_canon_eos_d60_300dpi.jpg");
    EXPECT_EQ(s(front->windowTitle()), "tiff_rgb8_icc_srgb_96dpi.tif");
}

TEST_F(OpenRoads, FileOpenCancelledLeavesOneEmptyWindow)
{
    QPointer<KuvaIkkuna> defaultWindow(imageWindows().at(0));
    App::instance()->ViimeksiAvattuKuvaKansio.clear();
    answer_.clear();
    EXPECT_TRUE(choose(MenuName::kMenuArkistokMenuAvaa));
    settle();
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_TRUE(defaultWindow.isNull()); // closed before the dialog showed
    // A window-less application could not be reached here, so an empty window takes its place.
    const QList<KuvaIkkuna*> windows = imageWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows.at(0)->document()->wholePicture().isNull());
    EXPECT_TRUE(App::instance()->ViimeksiAvattuKuvaKansio.isEmpty());
    EXPECT_EQ(windowEntries().size(), 1);
}

TEST_F(OpenRoads, ToolbarOpenFillsTheEmptyWindowItself)
{
    KuvaIkkuna* defaultWindow = imageWindows().at(0);
    answer_ = fixture("tiff_rgb8_icc_srgb_96dpi.tif");
    App::instance()->AvaaTiedosto();
    settle();
    const QList<KuvaIkkuna*> windows = imageWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.at(0), defaultWindow);
    EXPECT_EQ(defaultWindow->KohdeTiedosto(), answer_);
    EXPECT_EQ(s(defaultWindow->windowTitle()), "tiff_rgb8_icc_srgb_96dpi.tif");
}

TEST_F(OpenRoads, DocumentFromTheFileManagerAlwaysGetsANewWindow)
{
    KuvaIkkuna* defaultWindow = imageWindows().at(0);
    App::instance()->Event_OpenDocument(QString());
    EXPECT_EQ(imageWindows().size(), 1);

    const QString file = fixture("jpeg_canon_eos_d60_300dpi.jpg");
    App::instance()->Event_OpenDocument(file);
    ASSERT_EQ(imageWindows().size(), 2);
    KuvaIkkuna* document = otherThan(defaultWindow);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->document()->wholePicture().isNull());
    EXPECT_TRUE(defaultWindow->document()->wholePicture().isNull());
    // The canvas is given the file and the window remembers it, so that Info can list it; title,
    // path and Window-menu entry stay as they were.
    EXPECT_EQ(s(document->windowTitle()), "PIcture");
    EXPECT_TRUE(document->TiedostoPolku()->text().isEmpty());
    EXPECT_EQ(document->KohdeTiedosto(), file);
    EXPECT_EQ(s(document->winMenu()->text()), "PIcture");
    EXPECT_TRUE(App::instance()->ViimeksiAvattuKuvaKansio.isEmpty());
    // Nothing asks for a fit: the window keeps its size until the user resizes it, also through a
    // tick of its fitting timer.
    ASSERT_TRUE(waitUntil([document] { return !document->resizeSettling(); }));
    EXPECT_FALSE(document->KokoaMuutetaan());
    document->Timer3_Action();
    EXPECT_EQ(document->contentWidth(), 760);
    EXPECT_EQ(document->contentHeight(), 500);
    EXPECT_TRUE(document->Prosenttimaara()->text().isEmpty());
}

TEST_F(OpenRoads, NewOpensAnEmptyWindow)
{
    KuvaIkkuna* defaultWindow = imageWindows().at(0);
    EXPECT_TRUE(choose(MenuName::kMenuArkistokMenuUusi));
    ASSERT_EQ(imageWindows().size(), 2);
    KuvaIkkuna* added = otherThan(defaultWindow);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->document()->wholePicture().isNull());
    EXPECT_TRUE(added->isVisible());
    EXPECT_EQ(windowEntries().size(), 2);
}

TEST_F(OpenRoads, AboutTwiceGivesOneCentredWindow)
{
    EXPECT_TRUE(choose(MenuName::MenuApplicationTietojaOhjelmasta));
    AboutIkkuna* about = AboutIkkuna::current();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // 1280 x 800 available: top 400 - 111, left 640 - 211.
    EXPECT_EQ(about->contentTop(), 289);
    EXPECT_EQ(about->contentLeft(), 429);
    about->setContentLeft(50);
    EXPECT_TRUE(choose(MenuName::MenuApplicationTietojaOhjelmasta));
    EXPECT_EQ(AboutIkkuna::current(), about);
    EXPECT_EQ(about->contentLeft(), 429);
    int abouts = 0;
    for (QWidget* w : platform::WindowList::instance().windows()) abouts += qobject_cast<AboutIkkuna*>(w) ? 1 : 0;
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(platform::WindowList::instance().at(0), about);
}

TEST_F(OpenRoads, FileOpenFromTheAboutWindowStillReplacesTheEmptyImageWindow)
{
    QPointer<KuvaIkkuna> defaultWindow(imageWindows().at(0));
    choose(MenuName::MenuApplicationTietojaOhjelmasta);
    ASSERT_EQ(platform::WindowList::instance().at(0), AboutIkkuna::current());
    answer_ = fixture("tiff_rgb8_icc_srgb_96dpi.tif");
    choose(MenuName::kMenuArkistokMenuAvaa);
    settle();
    EXPECT_TRUE(defaultWindow.isNull());
    const QList<KuvaIkkuna*> windows = imageWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.at(0)->KohdeTiedosto(), answer_);
}

TEST_F(OpenRoads, OpenDialogStartsInPicturesThenInTheLastFolder)
{
    App::instance()->ViimeksiAvattuKuvaKansio.clear();
    answer_ = fixture("jpeg_canon_eos_d60_300dpi.jpg");
    choose(MenuName::kMenuArkistokMenuAvaa);
    answer_ = fixture("tiff_rgb8_icc_srgb_96dpi.tif");
    choose(MenuName::kMenuArkistokMenuAvaa);
    ASSERT_EQ(requests_.size(), 2);
    EXPECT_FALSE(requests_.at(0).save);
    EXPECT_EQ(s(requests_.at(0).title), "Open");
    EXPECT_EQ(s(requests_.at(0).filter.name), "Kuvatiedosto");
    EXPECT_EQ(s(requests_.at(0).startFolder), s(platform::FileDialogs::picturesFolder()));
    EXPECT_EQ(s(requests_.at(1).startFolder), s(QFileInfo(fixture("jpeg_canon_eos_d60_300dpi.jpg")).absolutePath()));
}

} // namespace
