// The image window's toolbar: its three two-segment controls, the commands of each segment on the
// front image window whatever toolbar is clicked, the save in the source's own type with the
// source's metadata (read back with exiv2 and libtiff), a missing toolbar picture, and the
// customisation with its one arrangement per run.
#ifndef QTEST_QPA_MOUSE_HANDLING
#define QTEST_QPA_MOUSE_HANDLING
#endif
#include "AppWindowTest.h"
#include "app/App.h"
#include "canvas/SuurennusKangasLuokka.h"
#include "info/InfoIkkuna.h"
#include "platform/shell/NamedPictures.h"
#include "platform/shell/ToolbarCustomizationDialog.h"
#include "services/BundlePictures.h"
#include "support/ReadBack.h"
#include "window/CompanionWindows.h"
#include "window/LaskuriLuokka.h"
#include "window/NSToolbarEkaSegment.h"
#include "window/NSToolbarKolmasSegment.h"
#include "window/NSToolbarMain.h"
#include "window/NSToolbarTokaSegment.h"
#include "window/SuurennusIkkuna.h"
#include "services/Settings.h"

#include <QAction>
#include <QListWidget>
#include <QSignalSpy>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

using namespace wintest;

using namespace readback;

class Toolbar : public AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        // Arrangements are reset at both ends because the customisation test changes the
        // arrangement for the whole run; without the reset, its shorter toolbar would reach later
        // tests' windows.
        platform::CustomizableToolbar::resetArrangementsForTests();
        App* app = App::instance();
        app->Laskuri->stop();
        // The four Sli_ and four Ili_ settings are zeroed so that no companion window starts from
        // a size or place left by an earlier test; the companion test sets the Sli_ values itself
        // and checks the magnifier lands on them.
        for (const Settings::Key key : {Settings::Key::Sli_lev, Settings::Key::Sli_kor, Settings::Key::Sli_top, Settings::Key::Sli_left})
            Settings::setWholeNumber(key, 0);
        for (const Settings::Key key : {Settings::Key::Ili_lev, Settings::Key::Ili_kor, Settings::Key::Ili_top, Settings::Key::Ili_left})
            Settings::setWholeNumber(key, 0);
        ASSERT_TRUE(dir_.isValid());
        // Every dialog request is kept in requests_, so tests can count and inspect them. A save
        // gets saveAnswer_ and an open gets openAnswer_; a test that prepared neither gets an
        // empty answer.
        platform::FileDialogs::setAnswerer([this](const platform::FileDialogRequest& request) {
            requests_ << request;
            return request.save ? saveAnswer_ : openAnswer_;
        });
    }
    void TearDown() override
    {
        platform::CustomizableToolbar::resetArrangementsForTests();
        AppWindowTest::TearDown();
    }

    // Toolbar commands act on the front image window, so each opened picture is brought to the
    // front. The EXPECT checks that the whole picture was decoded, not just a reduced first look.
    KuvaIkkuna* openPicture(const QString& file)
    {
        KuvaIkkuna* w = openWindow();
        w->AvaaKuva(file);
        EXPECT_FALSE(w->document()->wholePicture().isNull());
        platform::WindowList::instance().bringToFront(w);
        return w;
    }

    // Finds the first child of that type in the window's toolbar, or nullptr once the
    // customisation has taken that control out.
    template <class Control>
    static Control* control(KuvaIkkuna* w)
    {
        return w->MainToolbar()->findChild<Control*>();
    }

    // A click on a segment, as the user makes it.
    static void click(platform::SegmentedControl* c, int segment)
    {
        ASSERT_NE(c, nullptr);
        // A control put into a shown toolbar appears with the toolbar's next layout pass.
        ASSERT_TRUE(waitUntil([c] { return c->isVisible(); }));
        // The click goes through the platform mouse path (QTEST_QPA_MOUSE_HANDLING is defined
        // above the includes) at the centre of the segment's own rectangle, as a user's click
        // would.
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, c->segmentRect(segment).center());
    }

    // A crop dragged on the canvas from one canvas point to another.
    static void dragCrop(KuvaIkkuna* w, QPoint from, QPoint to)
    {
        // Press, a move through the midpoint, a move to the end, then release: a drag with real
        // movement between press and release. A failed ASSERT here ends only this helper, not the
        // calling test.
        QWidget* canvas = w->KuvaMittaKangas1();
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
        ASSERT_TRUE(w->KuvaMittaKangas1()->hasSavableCrop());
    }

    // Holds the files the save tests write and the fixtures' answers, removed with the fixture.
    QTemporaryDir dir_;
    QString saveAnswer_;
    QString openAnswer_;
    // Every file dialog request in order; the tests read suggestedName and save from it.
    QList<platform::FileDialogRequest> requests_;
};

// ---- Design ------------------------------------------------------------------------------------

TEST_F(Toolbar, ThreeTwoSegmentControlsWithSeparatorsBetweenThem)
{
    KuvaIkkuna* w = openWindow();
    // The cast fails, and the test stops, if the window's toolbar is not the NSToolbarMain the
    // rest of the checks rely on.
    auto* bar = qobject_cast<NSToolbarMain*>(w->MainToolbar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->identifier(), QStringLiteral("pikselora.toolbar"));
    EXPECT_TRUE(bar->allowsUserCustomization());
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    const QString sep = platform::CustomizableToolbar::separatorIdentifier();
    const QStringList expected{"avaa-tallenna", sep, "valitse", sep, "tutki"};
    // The editable set, the declared identifiers and the current arrangement all start as the same
    // five entries: three controls with a separator between each pair.
    EXPECT_EQ(bar->AllowEdit(), expected);
    EXPECT_EQ(bar->ItemIdentifiers(), expected);
    EXPECT_EQ(bar->itemIdentifiers(), expected);
    const QList<QAction*> actions = bar->actions();
    // Five actions: the three controls at indices 0, 2 and 4 and the separators at 1 and 3.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[3]->isSeparator());

    struct Expected {
        platform::SegmentedControl* control;
        QString tip0;
        QString tip1;
    };
    const Expected controls[] = {
        {control<NSToolbarEkaSegment>(w), "Open", "New"},
        {control<NSToolbarTokaSegment>(w), "Save Selection As...", "Deselect"},
        {control<NSToolbarKolmasSegment>(w), "Show Magnifier", "Info"},
    };
    for (const Expected& e : controls) {
        ASSERT_NE(e.control, nullptr);
        SCOPED_TRACE(s(e.tip0));
        EXPECT_EQ(e.control->size(), QSize(71, 24));
        EXPECT_EQ(e.control->count(), 2);
        // With no selection mode, a segment acts as a push button: none stays selected, which the
        // -1 selected index confirms after setup.
        EXPECT_EQ(e.control->selectionMode(), platform::SegmentedControl::SelectionMode::None);
        EXPECT_EQ(e.control->iconSize(), QSize(18, 18));
        EXPECT_EQ(e.control->segmentWidth(0), 32);
        EXPECT_EQ(e.control->segmentWidth(1), 32);
        EXPECT_EQ(e.control->segmentToolTip(0), e.tip0);
        EXPECT_EQ(e.control->segmentToolTip(1), e.tip1);
        // An empty title shows that the segment has its picture; a segment without one gets a
        // letter instead, as the next test shows.
        EXPECT_TRUE(e.control->segmentTitle(0).isEmpty()); // the pictures are there
        EXPECT_EQ(e.control->selectedIndex(), -1);
    }
    // Every request makes a fresh control; unknown identifiers and the separator get none.
    const int made = bar->myItems().size();
    QWidget* again = bar->itemForItemIdentifier(QStringLiteral("valitse"), false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, control<NSToolbarTokaSegment>(w));
    EXPECT_EQ(bar->myItems().size(), made + 1);
    delete again;
    EXPECT_EQ(bar->itemForItemIdentifier(sep, true), nullptr);
    // "tallenna" is only part of the identifier "avaa-tallenna", so it names no item and gets
    // nothing.
    EXPECT_EQ(bar->itemForItemIdentifier(QStringLiteral("tallenna"), true), nullptr);
}

TEST_F(Toolbar, AMissingPictureLeavesAUsableSegmentWithALetter)
{
    // The picture caches are cleared before and after the stub loader. The stub then affects only
    // this window's controls, and later tests load real pictures again.
    resetBundlePictureCachesForTests();
    // Only "SuurennusLM" comes back null; every other name gets an 18 × 18 picture, so exactly one
    // segment lacks its picture.
    platform::NamedPictures::setLoaderForTests([](const QString& name) {
        return name == QLatin1String("SuurennusLM") ? QImage() : QImage(18, 18, QImage::Format_ARGB32);
    });
    KuvaIkkuna* w = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    platform::NamedPictures::setLoaderForTests(nullptr);
    resetBundlePictureCachesForTests();
    auto* companions = control<NSToolbarKolmasSegment>(w);
    ASSERT_NE(companions, nullptr);
    // The first segment of the third control shows "S" in place of its missing picture, while its
    // neighbour keeps its picture and no title.
    EXPECT_EQ(companions->segmentTitle(0), QStringLiteral("S"));
    EXPECT_TRUE(companions->segmentTitle(1).isEmpty());
    // The segment with a letter still works: the click opens the magnifier.
    click(companions, 0);
    EXPECT_NE(CompanionWindows::magnifierOf(w), nullptr);
}

// ---- Commands on the front image window --------------------------------------------------------

TEST_F(Toolbar, TheSaveSegmentWritesTheFrontWindowsCropInTheSourcesTypeWithItsMetadata)
{
    const QString camera = fixture("jpeg_sony_dsc-hx5v_gps.jpg");
    KuvaIkkuna* other = openPicture(fixture("png_rgba_icc_exif_144dpi.png"));
    KuvaIkkuna* front = openPicture(camera);
    dragCrop(front, QPoint(30, 20), QPoint(300, 200));
    saveAnswer_ = dir_.filePath(QStringLiteral("camera-crop.jpg"));

    // The click lands in the other window's toolbar; the front image window's crop is saved.
    click(control<NSToolbarTokaSegment>(other), 0);
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_TRUE(requests_[0].save);
    // The suggested name carries the source's own type, ".jpg" for this JPEG source.
    EXPECT_EQ(requests_[0].suggestedName, QStringLiteral("Untitled.jpg"));
    ASSERT_TRUE(QFile::exists(saveAnswer_));
    // The camera model and both GPS coordinates are read back from the written file and must match
    // the source's. The non-empty latitude check keeps two missing values from counting as a
    // match.
    EXPECT_EQ(exifValue(saveAnswer_, "Exif.Image.Model"), exifValue(camera, "Exif.Image.Model"));
    EXPECT_FALSE(exifValue(saveAnswer_, "Exif.GPSInfo.GPSLatitude").isEmpty());
    EXPECT_EQ(exifValue(saveAnswer_, "Exif.GPSInfo.GPSLatitude"), exifValue(camera, "Exif.GPSInfo.GPSLatitude"));
    EXPECT_EQ(exifValue(saveAnswer_, "Exif.GPSInfo.GPSLongitude"), exifValue(camera, "Exif.GPSInfo.GPSLongitude"));
    const QImage back(saveAnswer_);
    EXPECT_FALSE(back.isNull());
    // A saved picture narrower than the whole picture shows that only the crop was written.
    EXPECT_LT(back.width(), front->document()->wholePicture().width());
}

TEST_F(Toolbar, ATiffCropKeepsItsProfileAndAGreySourceBecomesAGreyTiff)
{
    struct Case {
        const char* fixture;
        const char* answer;
        // When the typed name's extension differs from the data's own type, the file is written
        // under `written` instead of `answer`.
        const char* written; // a typed extension of another format is replaced by the data's own
        int samples;
        bool profile;
    };
    // An RGB TIFF keeps its profile. A grey TIFF answered as ".png" is still written as ".tif". A
    // grey PNG with alpha becomes a one-sample grey TIFF.
    const Case cases[] = {
        {"tiff_rgb8_icc_srgb_96dpi.tif", "rgb-crop.tif", "rgb-crop.tif", 3, true},
        {"tiff_gray8_125dpi.tif", "grey-crop.png", "grey-crop.tif", 1, false},
        {"png_gray_alpha_72dpi.png", "grey-png-crop.png", "grey-png-crop.tif", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Closing every window and clearing the requests between cases keeps each case's count at
        // one and its window the only front window.
        closeAllWindows();
        requests_.clear();
        const QString source = fixture(c.fixture);
        KuvaIkkuna* w = openPicture(source);
        // The drawn size is the canvas minus its empty strips. A crop from (2,2) to 2 short of the
        // drawn corner therefore stays inside the picture whatever its aspect.
        const QSize drawn(static_cast<int>(w->KuvaMittaKangas1()->width() - w->KuvaMittaKangas1()->tyhjaLeveys()),
                          static_cast<int>(w->KuvaMittaKangas1()->height() - w->KuvaMittaKangas1()->tyhjaKorkeus()));
        dragCrop(w, QPoint(2, 2), QPoint(drawn.width() - 2, drawn.height() - 2));
        saveAnswer_ = dir_.filePath(QLatin1String(c.answer));
        click(control<NSToolbarTokaSegment>(w), 0);
        ASSERT_EQ(requests_.size(), 1);
        // When the answered and written names differ, no file may exist under the answered name.
        EXPECT_FALSE(QFile::exists(saveAnswer_) && QLatin1String(c.answer) != QLatin1String(c.written));
        const TiffFacts f = readTiff(dir_.filePath(QLatin1String(c.written)));
        ASSERT_TRUE(f.opened);
        EXPECT_EQ(f.samples, c.samples);
        // Both grey sources, the PNG one included, are offered "Untitled.tif".
        if (c.samples == 1) {
            EXPECT_EQ(requests_[0].suggestedName, QStringLiteral("Untitled.tif"));
        }
        if (c.profile) {
            EXPECT_FALSE(f.profile.isEmpty());
            // The written profile must equal the source's profile byte for byte, not merely be
            // present.
            EXPECT_EQ(f.profile, readTiff(source).profile);
        }
    }
}

TEST_F(Toolbar, AnEmptyCropOrAWindowWithoutAPictureIsNotSavedButAnEdgeCropIs)
{
    KuvaIkkuna* w = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    saveAnswer_ = dir_.filePath(QStringLiteral("never.tif"));
    auto* selection = control<NSToolbarTokaSegment>(w);
    KuvaMittaKangas* k = w->KuvaMittaKangas1();
    struct Crop {
        int xa, ya, xy, yy;
    };
    // Zero width, zero height, and corners given right to left (xa 50, xy 10): none of these may
    // open the save dialog.
    for (const Crop& c : {Crop{10, 10, 10, 50}, Crop{10, 10, 50, 10}, Crop{50, 10, 10, 50}}) {
        k->setCropCorners(c.xa, c.ya, c.xy, c.yy);
        click(selection, 0);
    }
    KuvaIkkuna* empty = openWindow();
    platform::WindowList::instance().bringToFront(empty);
    // The empty window is now in front, so a click on w's toolbar acts on a window without a
    // picture and must ask nothing.
    click(control<NSToolbarTokaSegment>(w), 0);
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_FALSE(QFile::exists(saveAnswer_));

    // A crop from the picture's top-left corner is a crop like any other.
    empty->close();
    platform::WindowList::instance().bringToFront(w);
    // A crop starting at (0,0) must count as a crop, and must not be taken for an absent crop
    // whose corners are all zero.
    k->setCropCorners(0, 0, 50, 50);
    click(selection, 0);
    EXPECT_EQ(requests_.size(), 1);
    EXPECT_TRUE(QFile::exists(saveAnswer_));
}

TEST_F(Toolbar, DeselectClearsTheFrontWindowsCrop)
{
    KuvaIkkuna* back = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    dragCrop(back, QPoint(10, 10), QPoint(120, 90));
    KuvaIkkuna* front = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    dragCrop(front, QPoint(10, 10), QPoint(120, 90));
    // The click is on the back window's toolbar, yet only the front window's crop is cleared. The
    // back window keeps its crop, with Xylos still 120 from the drag's end.
    click(control<NSToolbarTokaSegment>(back), 1);
    EXPECT_FALSE(front->KuvaMittaKangas1()->EditoiRajausta());
    EXPECT_EQ(front->KuvaMittaKangas1()->Xylos(), 0);
    EXPECT_EQ(front->KuvaMittaKangas1()->KuvanXylos(), 0);
    EXPECT_TRUE(back->KuvaMittaKangas1()->EditoiRajausta());
    EXPECT_EQ(back->KuvaMittaKangas1()->Xylos(), 120);
}

TEST_F(Toolbar, TheCompanionSegmentsToggleTheFrontWindowsCompanionsAndShiftChangesNothing)
{
    KuvaIkkuna* a = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    KuvaIkkuna* b = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    Settings::setWholeNumber(Settings::Key::Sli_lev, 280);
    Settings::setWholeNumber(Settings::Key::Sli_kor, 260);
    Settings::setWholeNumber(Settings::Key::Sli_top, 120);
    Settings::setWholeNumber(Settings::Key::Sli_left, 140);
    // Shift is held through the first click only. The magnifier must open just as it does without
    // Shift, at the Sli_ values: left 140, top 120, 280 × 260.
    platform::Keyboard::setShiftOverride(1);
    click(control<NSToolbarKolmasSegment>(a), 0); // a's toolbar, b in front
    platform::Keyboard::setShiftOverride(0);
    SuurennusIkkuna* m = CompanionWindows::magnifierOf(b);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CompanionWindows::magnifierOf(a), nullptr);
    EXPECT_EQ(QRect(m->contentLeft(), m->contentTop(), m->contentWidth(), m->contentHeight()), QRect(140, 120, 280, 260));

    // The information segment closes the magnifier first, then toggles the information window.
    click(control<NSToolbarKolmasSegment>(b), 1);
    EXPECT_EQ(CompanionWindows::magnifierOf(b), nullptr);
    EXPECT_NE(CompanionWindows::informationOf(b), nullptr);
    click(control<NSToolbarKolmasSegment>(b), 1);
    EXPECT_EQ(CompanionWindows::informationOf(b), nullptr);
    // Two clicks on the magnifier segment open it and close it again, leaving none.
    click(control<NSToolbarKolmasSegment>(b), 0);
    click(control<NSToolbarKolmasSegment>(b), 0);
    EXPECT_EQ(CompanionWindows::magnifierOf(b), nullptr);

    // A picture without a remembered file: no information window.
    b->setKohdeTiedosto(QString());
    click(control<NSToolbarKolmasSegment>(b), 1);
    EXPECT_EQ(CompanionWindows::informationOf(b), nullptr);
}

// Each segment triggers the front image window's action for its command, and is enabled while the
// action of the window whose toolbar holds it is.
TEST_F(Toolbar, SegmentsTriggerTheFrontWindowsActionsAndFollowTheirEnabledState)
{
    KuvaIkkuna* back = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    KuvaIkkuna* front = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    using C = KuvaIkkuna::ToolbarCommand;
    // Spies on both windows' Deselect actions show which window's action each click fires.
    QSignalSpy frontDeselect(front->toolbarAction(C::Deselect), &QAction::triggered);
    QSignalSpy backDeselect(back->toolbarAction(C::Deselect), &QAction::triggered);
    auto* selection = control<NSToolbarTokaSegment>(back);
    click(selection, 1);
    EXPECT_EQ(frontDeselect.count(), 1);
    EXPECT_EQ(backDeselect.count(), 0);

    // Disabling the back window's Deselect greys only that segment of its own toolbar. A click on
    // the greyed segment must fire nothing, so the front count stays at 1.
    back->toolbarAction(C::Deselect)->setEnabled(false);
    EXPECT_FALSE(selection->isSegmentEnabled(1));
    EXPECT_TRUE(selection->isSegmentEnabled(0));
    click(selection, 1);
    EXPECT_EQ(frontDeselect.count(), 1);
    back->toolbarAction(C::Deselect)->setEnabled(true);
    EXPECT_TRUE(selection->isSegmentEnabled(1));

    // A disabled action of the front window is not triggered from another window's toolbar.
    front->toolbarAction(C::Information)->setEnabled(false);
    click(control<NSToolbarKolmasSegment>(back), 1);
    EXPECT_EQ(CompanionWindows::informationOf(front), nullptr);
    front->toolbarAction(C::Information)->setEnabled(true);
    click(control<NSToolbarKolmasSegment>(back), 1);
    EXPECT_NE(CompanionWindows::informationOf(front), nullptr);
}

TEST_F(Toolbar, OpenUsesTheEmptyWindowWithoutClosingItAndNewOpensAnEmptyWindow)
{
    KuvaIkkuna* empty = openWindow();
    platform::WindowList::instance().bringToFront(empty);
    openAnswer_ = fixture("tiff_rgb8_icc_srgb_96dpi.tif");
    click(control<NSToolbarEkaSegment>(empty), 0);
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_FALSE(requests_[0].save);
    // Open loads into the empty front window and keeps it, so still only one window exists.
    EXPECT_EQ(platform::WindowList::instance().count(), 1);
    EXPECT_EQ(empty->KohdeTiedosto(), openAnswer_);
    EXPECT_FALSE(empty->document()->wholePicture().isNull());

    click(control<NSToolbarEkaSegment>(empty), 1);
    EXPECT_EQ(platform::WindowList::instance().count(), 2);
    // Index 0 is expected to hold the new window, which New brings to the front.
    auto* fresh = qobject_cast<KuvaIkkuna*>(platform::WindowList::instance().at(0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, empty);
    EXPECT_TRUE(fresh->document()->wholePicture().isNull());
}

// ---- Keys ----------------------------------------------------------------------------------------

// The keys reach the window through the window system, as a user's do: they go to whatever holds
// the keyboard focus. No toolbar control may hold it, or Space would press the Open segment.
TEST_F(Toolbar, SpaceReturnAndEnterInAnImageWindowPressNoSegment)
{
    KuvaIkkuna* w = openWindow();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Every widget in the toolbar, controls and their parts alike, must refuse focus.
    for (QWidget* child : w->MainToolbar()->findChildren<QWidget*>()) {
        SCOPED_TRACE(s(QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') + child->objectName()));
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    }
    // The keys are sent to the window handle, so they reach whatever the system gives the focus.
    // Tab between the two Spaces would move focus onto a focusable control, and the second Space
    // would then press it.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Space}) {
        QTest::keyClick(w->windowHandle(), key);
        flushPostedEvents();
    }
    EXPECT_TRUE(requests_.isEmpty()) << "the Open dialog was asked for";
    EXPECT_EQ(platform::WindowList::instance().count(), 1) << "the New segment opened a window";
    const QWidget* focus = QApplication::focusWidget();
    // Focus may rest anywhere, or nowhere, as long as it is outside the toolbar.
    EXPECT_TRUE(focus == nullptr || !w->MainToolbar()->isAncestorOf(focus));

    // The window's own keys still arrive: "+" grows it by 20 points each way.
    const int width = w->contentWidth();
    // "+" still reaches the window and widens its content by 20, so the toolbar's refusal of focus
    // does not swallow the window's keys.
    QTest::keyClick(w->windowHandle(), Qt::Key_Plus, Qt::NoModifier);
    flushPostedEvents();
    EXPECT_EQ(w->contentWidth(), width + 20);
}

// ---- Customisation -------------------------------------------------------------------------------

TEST_F(Toolbar, TheCustomisationOffersTheAllowedItemsAndItsArrangementReachesEveryToolbar)
{
    KuvaIkkuna* a = openPicture(fixture("tiff_rgb8_icc_srgb_96dpi.tif"));
    // The crop dragged on a gives the re-added selection control something to clear at the end.
    dragCrop(a, QPoint(10, 10), QPoint(120, 90));
    KuvaIkkuna* b = openWindow();
    auto* bar = qobject_cast<NSToolbarMain*>(a->MainToolbar());
    ASSERT_NE(bar, nullptr);

    std::unique_ptr<QMenu> menu(bar->makeContextMenu(nullptr));
    QAction* customise = menu->findChild<QAction*>(QStringLiteral("customizeToolbar"));
    ASSERT_NE(customise, nullptr);
    EXPECT_TRUE(customise->isEnabled());
    customise->trigger();
    auto* dialog = a->findChild<platform::ToolbarCustomizationDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());

    const QString sep = platform::CustomizableToolbar::separatorIdentifier();
    // The allowed list offers four entries to add.
    EXPECT_EQ(dialog->allowedList()->count(), 4);
    EXPECT_EQ(dialog->arrangement(), (QStringList{"avaa-tallenna", sep, "valitse", sep, "tutki"}));

    // Take the selection control and a separator out.
    dialog->arrangementList()->setCurrentRow(2);
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    dialog->arrangementList()->setCurrentRow(2);
    QTest::mouseClick(dialog->removeButton(), Qt::LeftButton);
    // An item stands in the toolbar once only.
    dialog->allowedList()->setCurrentRow(3);
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    dialog->accept();
    const QStringList shorter{"avaa-tallenna", sep, "tutki"};
    EXPECT_EQ(bar->itemIdentifiers(), shorter);
    // The arrangement reaches b's toolbar at once: its selection control is gone, not just hidden.
    EXPECT_EQ(b->MainToolbar()->findChild<NSToolbarTokaSegment*>(), nullptr);
    EXPECT_EQ(qobject_cast<NSToolbarMain*>(b->MainToolbar())->itemIdentifiers(), shorter);
    // A window opened later in the run starts with it too.
    KuvaIkkuna* later = openWindow();
    EXPECT_EQ(qobject_cast<NSToolbarMain*>(later->MainToolbar())->itemIdentifiers(), shorter);
    later->close();

    // Put the selection control back at the end: a new control that works like the first.
    platform::WindowList::instance().bringToFront(a);
    auto* again = bar->runCustomizationPalette();
    ASSERT_NE(again, nullptr);
    // Row 2 of the allowed list is "valitse"; once added it is appended after "tutki" at the end.
    again->allowedList()->setCurrentRow(2);
    EXPECT_EQ(again->allowedList()->currentItem()->text(), QStringLiteral("valitse"));
    QTest::mouseClick(again->addButton(), Qt::LeftButton);
    again->accept();
    EXPECT_EQ(bar->itemIdentifiers(), (QStringList{"avaa-tallenna", sep, "tutki", "valitse"}));
    auto* selection = control<NSToolbarTokaSegment>(a);
    ASSERT_NE(selection, nullptr);
    // The re-added control is newly made, yet its Deselect segment clears a's crop like the first
    // control's did.
    click(selection, 1);
    EXPECT_FALSE(a->KuvaMittaKangas1()->EditoiRajausta());

    // The default set comes back.
    auto* third = bar->runCustomizationPalette();
    // The default button brings back the original five-entry arrangement with both separators.
    QTest::mouseClick(third->defaultButton(), Qt::LeftButton);
    third->accept();
    EXPECT_EQ(bar->itemIdentifiers(), (QStringList{"avaa-tallenna", sep, "valitse", sep, "tutki"}));
}

} // namespace
