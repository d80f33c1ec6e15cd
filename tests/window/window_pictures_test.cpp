// Real pictures in a real window: opening a file fills the labels and fits the window, a quarter
// turn refits it, drops open files, and Save Selection As takes the route of the source's type.
#include "window/WindowTestSupport.h"

#include "services/AsetusModuuli.h"
#include "services/WindowMenuItem.h"
#include "support/CaseNames.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <ostream>

using namespace wintest;

namespace {

class WindowPictures : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        folder_ = testenv::homeDir() + QStringLiteral("/pictures-%1").arg(++counter_);
        QDir().mkpath(folder_);
        testenv::recorded().clear();
    }

    // A blank JPEG picture of the given size (written by an independent writer).
    QString makeJpeg(const char* name, int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        const QString path = folder_ + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(picture.save(path, "JPEG"));
        return path;
    }

    static bool fitted(KuvaIkkuna* w, int width, int height)
    {
        return waitUntil([=] { return w->contentWidth() == width && w->contentHeight() == height && settled(w); },
                         10000);
    }

    static bool choose(MenuName name) { return platform::MenuDispatcher::instance().choose(name); }

    QString folder_;
    static int counter_;
};

int WindowPictures::counter_ = 0;

TEST_F(WindowPictures, OpeningAWidePictureFillsTheLabelsAndFitsTheWindow)
{
    KuvaIkkuna* w = openWindow();
    const QString wide = makeJpeg("wide.jpg", 1600, 800);
    w->Prosenttimaara()->setText(QStringLiteral("99.0 %"));
    w->AvaaKuva(wide);
    EXPECT_EQ(s(w->windowTitle()), "wide.jpg");
    EXPECT_EQ(s(w->winMenu()->text()), "wide.jpg");
    EXPECT_EQ(s(w->TiedostoPolku()->text()), s(QDir::toNativeSeparators(QFileInfo(wide).absoluteFilePath())));
    EXPECT_EQ(w->KohdeTiedosto(), wide);
    EXPECT_TRUE(w->Prosenttimaara()->text().isEmpty());
    ASSERT_EQ(w->document()->wholePicture().size(), QSize(1600, 800));

    // Drawn 760 x 380 in the 760 x 480 canvas: the pass takes the 100 points below away.
    EXPECT_TRUE(fitted(w, 760, 400));
    EXPECT_TRUE(waitUntil([w] { return w->Prosenttimaara()->text() == QLatin1String("47.5 %"); }));
    EXPECT_FALSE(w->Timer2()->isActive());
    EXPECT_TRUE(waitUntil([] { return AsetusModuuli::LueAsetus(QStringLiteral("Kvi_kor")) == QLatin1String("400"); }));
}

TEST_F(WindowPictures, OpeningATallPictureNarrowsTheWindow)
{
    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(makeJpeg("tall.jpg", 800, 1200));
    EXPECT_TRUE(fitted(w, 320, 500));
    EXPECT_TRUE(waitUntil([w] { return w->Prosenttimaara()->text() == QLatin1String("40.0 %"); }));
}

// 1772 x 1181 is a hair wider than 3 : 2, so every drawing truncates one of the fitted sides; the
// window settles after one pass instead of losing a point with every further pass.
TEST_F(WindowPictures, FittingSettlesAfterOnePass)
{
    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(fixture("jpeg_canon_eos_d60_300dpi.jpg"));
    EXPECT_TRUE(fitted(w, 720, 500)); // drawn 720 x 480 in the 760 x 480 canvas
    ASSERT_TRUE(waitUntil([w] { return settled(w); }));
    EXPECT_EQ(w->contentWidth(), 720);
    EXPECT_EQ(w->contentHeight(), 500);
    EXPECT_FALSE(w->Timer3()->isActive());
}

// A wide picture in a tall window: the first pass widens the window and leaves an empty strip on
// the right (500 x 700 becomes 3088 x 353); the one further pass takes that strip off.
TEST_F(WindowPictures, WideningPassIsFollowedByOneMore)
{
    KuvaIkkuna* w = openWindow();
    w->setContentSize(500, 700);
    ASSERT_TRUE(waitUntil([w] { return !w->Timer3()->isActive(); }));
    w->AvaaKuva(makeJpeg("wide3000.jpg", 3000, 2000));
    EXPECT_TRUE(fitted(w, 499, 353));
    ASSERT_TRUE(waitUntil([w] { return settled(w); }));
    EXPECT_EQ(w->contentWidth(), 499);
    EXPECT_EQ(w->contentHeight(), 353);
}

TEST_F(WindowPictures, RotateRightRefitsTheWindowToTheTurnedPicture)
{
    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(makeJpeg("wide.jpg", 1600, 800));
    ASSERT_TRUE(fitted(w, 760, 400));
    activate(w);
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(w->document()->wholePicture().size(), QSize(800, 1600));
    EXPECT_TRUE(fitted(w, 190, 400));
}

TEST_F(WindowPictures, ASecondFileReplacesTheFirstAndItsCrop)
{
    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(makeJpeg("first.jpg", 400, 300));
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    c->setCropCorners(10, 10, 50, 50);
    c->document()->setCrop({20, 20, 100, 100});
    c->setEditoiRajausta(true);
    const QString second = makeJpeg("second.jpg", 300, 400);
    w->AvaaKuva(second);
    EXPECT_EQ(c->document()->wholePicture().size(), QSize(300, 400));
    EXPECT_EQ(s(w->windowTitle()), "second.jpg");
    for (std::int64_t v : {c->Xalas(), c->Yalas(), c->Xylos(), c->Yylos(), c->KuvanXalas(), c->KuvanYylos()}) EXPECT_EQ(v, 0);
    EXPECT_FALSE(c->EditoiRajausta());
}

TEST_F(WindowPictures, AnUnreadableFileLeavesTheWindowEmptyAndIsHandedOver)
{
    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(makeJpeg("fine.jpg", 200, 100));
    ASSERT_FALSE(w->document()->wholePicture().isNull());
    const QString broken = folder_ + QStringLiteral("/broken.jpg");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    w->AvaaKuva(broken);
    EXPECT_TRUE(w->document()->wholePicture().isNull());
    EXPECT_EQ(s(w->windowTitle()), "PIcture");
    EXPECT_EQ(s(w->winMenu()->text()), "PIcture");
    EXPECT_TRUE(w->TiedostoPolku()->text().isEmpty());
    EXPECT_EQ(w->KohdeTiedosto(), broken);
    EXPECT_TRUE(handedOver_.contains(broken));
    ASSERT_FALSE(testenv::recorded().logLines.isEmpty());
    EXPECT_TRUE(testenv::recorded().logLines.last().startsWith(QLatin1String("(Warning) ")));
}

// When the desktop's default application for the type is this one, the hand-over would only open
// the same unreadable file in a new window of ours: the log line is all that happens.
TEST_F(WindowPictures, AnUnreadableFileIsNotHandedBackWhenThisIsItsDefaultApplication)
{
    QStringList asked;
    platform::DefaultApplication::setDefaultApplicationQuery([&asked](const QString& type) {
        asked << type;
        return type == QLatin1String("image/jpeg") ? QStringLiteral("pikselora.desktop\n") : QString();
    });
    KuvaIkkuna* w = openWindow();
    const QString broken = folder_ + QStringLiteral("/broken.jpg");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    const int linesBefore = testenv::recorded().logLines.size();
    w->AvaaKuva(broken);
    platform::DefaultApplication::setDefaultApplicationQuery([](const QString&) { return QString(); });
    EXPECT_TRUE(w->document()->wholePicture().isNull());
    EXPECT_EQ(asked, QStringList{QStringLiteral("image/jpeg")});
    EXPECT_TRUE(handedOver_.isEmpty());
    ASSERT_EQ(testenv::recorded().logLines.size(), linesBefore + 1);
    EXPECT_EQ(s(testenv::recorded().logLines.last()), "(Warning) For some unknown reason Pikselora cannot read this JPEG file (broken.jpg).");
    EXPECT_EQ(platform::WindowList::instance().count(), 1);
}

// What the screen shows (the window's flushed backing store), not a fresh paint.
QImage onScreen(KuvaIkkuna* w)
{
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(WindowPictures, AnUnreadableFileAfterAPictureLeavesTheScreenEmptyToo)
{
    KuvaIkkuna* w = openWindow();
    const QColor blue(30, 120, 200);
    w->AvaaKuva(makeJpeg("shown.jpg", 400, 300));
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_FALSE(c->document()->wholePicture().isNull());
    const QPoint inside = c->mapTo(w, QPoint(100, 100));
    auto showsPicture = [&] {
        const QImage shot = onScreen(w);
        return !shot.isNull() && qAbs(shot.pixelColor(inside).blue() - blue.blue()) <= 8
            && qAbs(shot.pixelColor(inside).red() - blue.red()) <= 8;
    };
    ASSERT_TRUE(waitUntil(showsPicture));

    const QString broken = folder_ + QStringLiteral("/broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    w->AvaaKuva(broken);
    ASSERT_TRUE(c->document()->wholePicture().isNull());
    EXPECT_EQ(s(w->windowTitle()), "PIcture");
    EXPECT_TRUE(waitUntil([&] { return !showsPicture(); })) << "the old picture stays on screen";
    // The screen shows the empty canvas, as a fresh paint of it does.
    const QImage fresh = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(waitUntil([&] { return onScreen(w).pixel(inside) == fresh.pixel(inside); }));
}

TEST_F(WindowPictures, DroppedTiffOpensInTheWindow)
{
    KuvaIkkuna* w = openWindow();
    const QString tif = fixture("tiff_rgb8_icc_srgb_96dpi.tif");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tif)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    EXPECT_EQ(s(w->windowTitle()), "tiff_rgb8_icc_srgb_96dpi.tif");
    EXPECT_EQ(w->document()->wholePicture().size(), QSize(128, 128));
}

struct SaveRoute {
    const char* fixture;
    const char* answer;
    const char* filterName;
    QByteArray magic;
};

void PrintTo(const SaveRoute& r, std::ostream* os)
{
    *os << r.fixture;
}

class SaveSelectionRoute : public WindowPictures, public ::testing::WithParamInterface<SaveRoute> {};

TEST_P(SaveSelectionRoute, WritesThroughTheSourcesRoute)
{
    const SaveRoute& p = GetParam();
    KuvaIkkuna* w = openWindow();
    w->AvaaKuva(fixture(p.fixture));
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_FALSE(c->document()->wholePicture().isNull());
    flushPostedEvents(); // the drawing that gives the empty strips
    // Large enough in canvas points to cover whole pixels of the 8 x 12 picture too.
    c->setCropCorners(10, 12, 200, 200);
    c->setEditoiRajausta(true);

    QList<platform::FileDialogRequest> requests;
    const QString target = folder_ + QLatin1Char('/') + QLatin1String(p.answer);
    QString answer;
    platform::FileDialogs::setAnswerer([&](const platform::FileDialogRequest& r) {
        requests << r;
        return answer;
    });
    EXPECT_TRUE(choose(MenuName::kMenuArkistokMenuTallennaNimella)); // cancelled
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.at(0).save);
    EXPECT_EQ(s(requests.at(0).filter.name), p.filterName);
    EXPECT_FALSE(QFile::exists(target));

    answer = target;
    EXPECT_TRUE(choose(MenuName::kMenuArkistokMenuTallennaNimella));
    ASSERT_EQ(requests.size(), 2);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(p.magic.size()) == p.magic);
    // The selection stays for another save.
    EXPECT_TRUE(c->EditoiRajausta());
    EXPECT_EQ(c->Xylos(), 200);
}

INSTANTIATE_TEST_SUITE_P(Routes, SaveSelectionRoute,
                         ::testing::Values(SaveRoute{"tiff_rgb8_icc_srgb_96dpi.tif", "crop.tif", "image/x-tiff",
                                                     QByteArray("II*\0", 4)},
                                           SaveRoute{"jpeg_canon_eos_d60_300dpi.jpg", "crop.jpg", "Kuvatiedosto",
                                                     QByteArray("\xFF\xD8\xFF", 3)},
                                           SaveRoute{"png_gray_alpha_72dpi.png", "crop.png", "Kuvatiedosto",
                                                     QByteArray("\x89PNG", 4)}),
                         testenv::PrintedCaseName());

} // namespace
