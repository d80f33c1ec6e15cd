// The About window and the licence windows that its attribution opens.
#include "window/WindowTestSupport.h"

#include "services/BundlePictures.h"
#include "services/ProgramRights.h"
#include "window/AboutIkkuna.h"
#include "window/LisenssiIkkuna.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

using namespace wintest;

namespace {

// Test fixture for the About window tests. It sets the application name to Pikselora for each
// test, and the expected title and name label texts in these tests assume that name.
class About : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The name is saved before it is changed so that TearDown can put back whatever name the
        // rest of the suite runs with.
        savedName_ = QApplication::applicationName();
        QApplication::setApplicationName(QStringLiteral("Pikselora"));
    }
    void TearDown() override
    {
        // The base TearDown runs first and closes every window, the About window included, while
        // the test's name is still set; only then is the name restored.
        WindowTest::TearDown();
        QApplication::setApplicationName(savedName_);
    }

    // Shows the About window and waits up to 20 seconds for it to be exposed. If the wait fails,
    // the failure is recorded but the window is still returned, so the caller's checks go on.
    static AboutIkkuna* shownAbout()
    {
        AboutIkkuna* about = AboutIkkuna::instance();
        about->showAndRaise();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(about, 20000));
        return about;
    }

    // Collects the licence windows in the window list's order. qobject_cast returns null for any
    // other kind of window, so image windows and the About window are skipped.
    static QList<LisenssiIkkuna*> licenceWindows()
    {
        QList<LisenssiIkkuna*> out;
        for (QWidget* w : platform::WindowList::instance().windows()) {
            if (auto* l = qobject_cast<LisenssiIkkuna*>(w)) out << l;
        }
        return out;
    }

    QString savedName_;
};

TEST_F(About, ShowsNameVersionRightsAndAttribution)
{
    AboutIkkuna* about = shownAbout();
    EXPECT_EQ(s(about->windowTitle()), "About Pikselora");
    // The content area is a fixed 422 by 222; with equal minimum and maximum sizes the user cannot
    // resize it.
    EXPECT_EQ(about->contentWidth(), 422);
    EXPECT_EQ(about->contentHeight(), 222);
    EXPECT_EQ(about->minimumSize(), about->maximumSize()); // not resizable

    EXPECT_EQ(s(about->ohjelmanNimi()->text()), "Pikselora");
    EXPECT_TRUE(about->ohjelmanNimi()->font().bold());
    EXPECT_EQ(s(about->versioteksti()->text()), "v. 2.8");
    EXPECT_EQ(s(about->oikeudet()->text()), s(ProgramRights::Copyright()));
    // The rights text is checked against ProgramRights and also as a literal string, so a change
    // in either one shows up here.
    EXPECT_EQ(s(about->oikeudet()->text()), "\u00A9 2026 Pikselora developers");
    EXPECT_EQ(s(about->attribuutio()->text()),
              "imSplitter \u2014\u00A0Copyright (c) 2026 Pikselora developers, Finland, Helsinki.  \u2014 Read the License");
    for (QLabel* label : {about->ohjelmanNimi(), about->versioteksti(), about->oikeudet(), about->attribuutio()}) {
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << label->objectName().toStdString();
        EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
    }
    EXPECT_LT(about->versioteksti()->font().pointSizeF(), QApplication::font().pointSizeF());

    // The icon is centred: (422 - 64) / 2 = 179. The attribution label is centred too, with 48 +
    // 326 + 48 = 422.
    EXPECT_EQ(about->Canvas1()->geometry(), QRect(179, 17, 64, 64));
    EXPECT_EQ(about->ohjelmanNimi()->geometry(), QRect(0, 88, 422, 20));
    EXPECT_EQ(about->versioteksti()->geometry(), QRect(0, 109, 422, 17));
    EXPECT_EQ(about->oikeudet()->geometry(), QRect(0, 130, 422, 21));
    EXPECT_EQ(about->attribuutio()->geometry(), QRect(48, 171, 326, 31));
}

TEST_F(About, DrawsTheIconUnscaled)
{
    AboutIkkuna* about = shownAbout();
    const QImage icon = AboutIkoni();
    ASSERT_EQ(icon.size(), QSize(64, 64));
    // The canvas is transparent: the icon lies on the window's background.
    QImage expected(64, 64, QImage::Format_ARGB32_Premultiplied);
    expected.fill(about->palette().color(QPalette::Window));
    QPainter painter(&expected);
    painter.drawImage(QPoint(0, 0), icon);
    painter.end();
    // The grab is converted to the same premultiplied format so raw pixel values compare directly.
    // Every differing pixel is counted instead of stopping at the first one.
    const QImage drawn = about->Canvas1()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(drawn.size(), QSize(64, 64));
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) differing += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(About, OneAboutWindowAtATimeAndAFreshOneAfterClosing)
{
    AboutIkkuna* about = AboutIkkuna::instance();
    // instance() returns the same window on repeated calls, and current() reports that window
    // without creating one.
    EXPECT_EQ(AboutIkkuna::instance(), about);
    EXPECT_EQ(AboutIkkuna::current(), about);
    shownAbout();
    // File > Close while the About window is in front closes it.
    EXPECT_TRUE(platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuSulje));
    // Pending deferred deletions are delivered here, so the closed window is gone before current()
    // is read as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AboutIkkuna::current(), nullptr);
    // After the close, instance() builds a new window that is fully set up. It has the same
    // version text and handles File > Close, but it does not handle the kMenuNaytaIn command.
    AboutIkkuna* fresh = AboutIkkuna::instance();
    EXPECT_EQ(s(fresh->versioteksti()->text()), "v. 2.8");
    EXPECT_TRUE(fresh->hasMenuHandler(MenuName::kMenuArkistokMenuSulje));
    EXPECT_FALSE(fresh->hasMenuHandler(MenuName::kMenuNaytaIn));
}

TEST_F(About, LicenceTextIsTheThirtyLineBsdText)
{
    const QString text = AboutIkkuna::LicenceText();
    // Without a trailing newline, the split gives exactly 30 lines and no empty 31st line.
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(s(lines.at(0)), "imSplitter");
    EXPECT_TRUE(lines.at(1).isEmpty());
    EXPECT_EQ(s(lines.at(2)), s(AboutIkkuna::SplitterRightsLine()));
    EXPECT_EQ(s(lines.at(3)), "All rights reserved.");
    EXPECT_TRUE(lines.at(4).isEmpty());
    EXPECT_EQ(s(lines.at(5)), "BSD-3 Clause License for Open Source");
    EXPECT_TRUE(lines.at(6).startsWith(QLatin1String("Redistribution and use in source and binary forms")));
    EXPECT_TRUE(text.contains(QLatin1String("* Neither the name of {organization} nor the names of its")));
    EXPECT_TRUE(lines.at(29).endsWith(QLatin1String("EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.")));
    int conditions = 0;
    for (const QString& line : lines) {
        // Every line must be at most 78 characters and plain ASCII, and exactly three lines start
        // with "* ".
        EXPECT_LE(line.size(), 78) << s(line);
        conditions += line.startsWith(QLatin1String("* ")) ? 1 : 0;
        for (const QChar ch : line) EXPECT_LT(ch.unicode(), 128) << s(line);
    }
    EXPECT_EQ(conditions, 3);
}

TEST_F(About, EachPressOnTheAttributionOpensAnotherLicenceWindow)
{
    AboutIkkuna* about = shownAbout();
    // Each click opens a new licence window, wherever it lands inside the label; an earlier
    // licence window is never reused.
    QTest::mouseClick(about->attribuutio(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    ASSERT_EQ(licenceWindows().size(), 1);
    QTest::mouseClick(about->attribuutio(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    const QList<LisenssiIkkuna*> licences = licenceWindows();
    ASSERT_EQ(licences.size(), 2);
    for (LisenssiIkkuna* licence : licences) {
        EXPECT_TRUE(licence->isVisible());
        EXPECT_EQ(s(licence->windowTitle()), "Untitled");
        EXPECT_EQ(s(licence->TextArea1()->toPlainText()), s(AboutIkkuna::LicenceText()));
        EXPECT_EQ(s(licence->TextArea1()->toPlainText().section(QLatin1Char('\n'), 0, 0)), "imSplitter");
    }

    // Closing a licence window leaves the About window open.
    QTest::mouseClick(licences.at(0)->PushButton1(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(licenceWindows().size(), 1);
    EXPECT_EQ(AboutIkkuna::current(), about);
    EXPECT_TRUE(about->isVisible());
}

TEST_F(About, LicenceWindowIsReadOnlyAndKeepsItsControlsWhenResized)
{
    AboutIkkuna* about = shownAbout();
    // Calling the mouse-down handler directly has the same effect as a click on the label.
    about->attribuutio_MouseDown();
    ASSERT_EQ(licenceWindows().size(), 1);
    LisenssiIkkuna* licence = licenceWindows().at(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(licence, 20000));
    EXPECT_EQ(licence->contentWidth(), 600);
    EXPECT_EQ(licence->contentHeight(), 400);
    EXPECT_EQ(licence->menuWidget(), nullptr);
    EXPECT_TRUE(licence->TextArea1()->isReadOnly());
    EXPECT_EQ(licence->TextArea1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A scroll maximum above zero shows that the text overflows the area, which makes the
    // read-only and scroll checks meaningful.
    EXPECT_TRUE(licence->TextArea1()->verticalScrollBar()->maximum() > 0); // the text is taller than the area
    EXPECT_EQ(s(licence->PushButton1()->text()), "Close");
    EXPECT_FALSE(licence->PushButton1()->isDefault());

    // Typing changes nothing.
    licence->TextArea1()->setFocus();
    // Typing into the read-only area leaves the licence text unchanged.
    QTest::keyClicks(licence->TextArea1(), QStringLiteral("xyz"));
    EXPECT_EQ(s(licence->TextArea1()->toPlainText()), s(AboutIkkuna::LicenceText()));

    // The window is resized first larger and then smaller than its 600 by 400 design size.
    // waitUntil lets the resize take effect through the event loop. In both cases the text area
    // and the button keep their design geometry and do not follow the window.
    for (const QSize& size : {QSize(900, 700), QSize(300, 200)}) {
        licence->setContentSize(size.width(), size.height());
        ASSERT_TRUE(waitUntil([&] { return licence->contentWidth() == size.width(); }));
        EXPECT_EQ(licence->TextArea1()->geometry(), QRect(0, 14, 600, 342));
        EXPECT_EQ(licence->PushButton1()->geometry(), QRect(500, 368, 80, 20));
    }
}

} // namespace
