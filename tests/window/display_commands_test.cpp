// The View menu's commands: fixed resolutions, the custom-resolution dialog, the unit toggles, the
// mask and full screen, chosen from the menu and by their shortcuts.
#include "window/WindowTestSupport.h"

#include "services/AsetusModuuli.h"
#include "support/PaintCounter.h"
#include "window/ResonValintaIkkuna.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace wintest;

namespace {

using testenv::PaintCounter;

// Each test drives the View menu through the dispatcher, reads the stored preferences back as
// text, and counts canvas paints with paintsAfter; the resolution dialog is found through the
// window list.
class DisplayCommands : public WindowTest {
protected:
    // Returns the dispatcher's own result, so tests wrap it in EXPECT_TRUE where the command must
    // be handled, and ignore it where a later check shows the effect.
    static bool choose(MenuName name) { return platform::MenuDispatcher::instance().choose(name); }
    // Preferences come back as strings, so they are compared as text: after 600 ppi is chosen,
    // "dpiarvo" reads "600", and a unit flag reads "True" or "False".
    static QString pref(const char* key) { return AsetusModuuli::LueAsetus(QLatin1String(key)); }

    // Lets pending paints happen, then counts the paints that the requests made by run() give.
    static int paintsAfter(KuvaIkkuna* w, const std::function<void()>& run)
    {
        // Flushing first keeps paints queued by earlier steps, such as opening the window or
        // setting a picture, out of the count; otherwise a count of 0 could fail.
        flushPostedEvents();
        PaintCounter counter(w->KuvaMittaKangas1());
        run();
        // The second flush delivers the repaint that run() only requested, so a request is counted
        // even though nothing paints inside run() itself.
        flushPostedEvents();
        return counter.paints;
    }

    // Returns null once no dialog is listed, which the tests use to tell that the dialog has gone.
    static ResonValintaIkkuna* dialog() { return platform::WindowList::instance().first<ResonValintaIkkuna>(); }

    static void typeAndPress(ResonValintaIkkuna* d, const QString& text, QPushButton* button)
    {
        // Clearing first makes the typed text replace what is there rather than add to it, which
        // matters when one dialog is typed into several times.
        d->Resokentta()->clear();
        QTest::keyClicks(d->Resokentta(), text);
        QTest::mouseClick(button, Qt::LeftButton);
        // Delivers pending deferred deletions, so a dialog closed by the button is destroyed
        // before the test looks it up or checks its guard.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(DisplayCommands, FixedResolutionsSetAndStoreAtOnce)
{
    KuvaIkkuna* w = openWindow();
    // Each fixed entry's menu name carries its ppi: 600 goes with "MenuResoluutio600ppi". The
    // window's value and the stored preference must both change on the one choice.
    for (const FixedResolution& fixed : kFixedResolutions) {
        const int ppi = fixed.ppi;
        EXPECT_EQ(QString::fromLatin1(nameOf(fixed.item)), QStringLiteral("MenuResoluutio%1ppi").arg(ppi));
        EXPECT_TRUE(platform::MenuDispatcher::instance().choose(fixed.item));
        EXPECT_EQ(w->KuvaMittaKangas1()->dpiarvo(), ppi);
        EXPECT_EQ(s(pref("dpiarvo")), s(QString::number(ppi)));
        // Check marks are read only after prepare(), which the tests call before every checked()
        // or text() check.
        platform::MenuDispatcher::instance().prepare();
        EXPECT_TRUE(MainMenuBar::instance()->Item(fixed.item)->checked()) << nameOf(fixed.item);
    }
}

TEST_F(DisplayCommands, FixedResolutionRepaintsOnlyWithAPictureAndDoesNotAskForSharpening)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    // With no picture, the command stores the value but paints nothing.
    EXPECT_EQ(paintsAfter(w, [] { choose(MenuName::MenuResoluutio600ppi); }), 0);
    EXPECT_EQ(s(pref("dpiarvo")), "600");

    c->document()->setPicture(cornerPicture(40, 30));
    flushPostedEvents();
    // Cleared so that the check below shows the command itself did not ask for sharpening.
    c->setTeravoitetaanKuva(false);
    EXPECT_GT(paintsAfter(w, [] { choose(MenuName::MenuResoluutio300ppi); }), 0);
    // A paint clears the request; the command did not set it.
    EXPECT_FALSE(c->teravoitetaanKuva());
    EXPECT_EQ(c->dpiarvo(), 300.0);
}

TEST_F(DisplayCommands, UnitTogglesFlipStoreAndRepaintWithAPicture)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    // One row per unit ties its menu item, preference key and getter together, so one loop checks
    // all five toggles.
    struct Unit {
        MenuName item;
        const char* key;
        bool (KuvaMittaKangas::*flag)() const;
    };
    const Unit units[] = {{MenuName::kMenuNaytaIn, "Nayta_in", &KuvaMittaKangas::Nayta_in},
                          {MenuName::kMenuNaytacm, "Nayta_cm", &KuvaMittaKangas::Nayta_cm},
                          {MenuName::kMenuNaytapx, "Nayta_px", &KuvaMittaKangas::Nayta_px},
                          {MenuName::kMenuNaytappi, "Nayta_ppi", &KuvaMittaKangas::Nayta_ppi},
                          {MenuName::kMenuNaytapt, "Nayta_pt", &KuvaMittaKangas::Nayta_pt}};
    for (const Unit& u : units) {
        // The starting state is recorded because the toggle's expected result depends on it, not
        // on a fixed default.
        const bool before = (c->*u.flag)();
        // Cleared so the later check proves the toggle leaves sharpening alone while there is no
        // picture.
        c->setTeravoitetaanKuva(false);
        EXPECT_EQ(paintsAfter(w, [&] { EXPECT_TRUE(choose(u.item)); }), 0) << nameOf(u.item);
        EXPECT_EQ((c->*u.flag)(), !before) << nameOf(u.item);
        // The preference holds the new flag as text: a flag that was false becomes true and is
        // stored as "True".
        EXPECT_EQ(s(pref(u.key)), before ? "False" : "True") << nameOf(u.item);
        EXPECT_FALSE(c->teravoitetaanKuva()) << nameOf(u.item); // untouched without a picture
        platform::MenuDispatcher::instance().prepare();
        EXPECT_EQ(item(u.item)->checked(), !before) << nameOf(u.item);
        // A second toggle restores the flag; the preference holds the flag's former value.
        choose(u.item);
        EXPECT_EQ((c->*u.flag)(), before) << nameOf(u.item);
        EXPECT_EQ(s(pref(u.key)), before ? "True" : "False") << nameOf(u.item);
    }

    c->document()->setPicture(cornerPicture(40, 30));
    flushPostedEvents();
    // The sharpening request is checked inside run(), before the flush, because the paint that
    // follows clears it again.
    int paints = paintsAfter(w, [&] {
        choose(MenuName::kMenuNaytacm);
        EXPECT_TRUE(c->teravoitetaanKuva());
    });
    EXPECT_GT(paints, 0);
}

TEST_F(DisplayCommands, UseMaskFlipsStoresAndRepaintsEvenWithoutAPicture)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    EXPECT_FALSE(c->KaytaMaskia());
    // Unlike the unit toggles, the mask repaints with no picture loaded.
    EXPECT_GT(paintsAfter(w, [] { choose(MenuName::MenuNaytaUsemask); }), 0);
    EXPECT_TRUE(c->KaytaMaskia());
    EXPECT_EQ(s(pref("UseMask")), "True");
    platform::MenuDispatcher::instance().prepare();
    EXPECT_TRUE(item(MenuName::MenuNaytaUsemask)->checked());
    choose(MenuName::MenuNaytaUsemask);
    EXPECT_FALSE(c->KaytaMaskia());
    EXPECT_EQ(s(pref("UseMask")), "False");
}

TEST_F(DisplayCommands, SettingsChangeOneWindowAndReachOnlyLaterWindows)
{
    KuvaIkkuna* a = openWindow();
    KuvaIkkuna* b = openWindow();
    // Raising b makes it the window the commands act on, so a keeps its opening values: 300 ppi,
    // no cm, no mask.
    b->showAndRaise();
    choose(MenuName::MenuResoluutio1000ppi);
    choose(MenuName::kMenuNaytacm);
    choose(MenuName::kMenuNaytapt);
    choose(MenuName::MenuNaytaUsemask);
    EXPECT_EQ(a->KuvaMittaKangas1()->dpiarvo(), 300.0);
    EXPECT_FALSE(a->KuvaMittaKangas1()->Nayta_cm());
    EXPECT_FALSE(a->KuvaMittaKangas1()->KaytaMaskia());

    // A window opened after the changes reads them from the preferences: 1000 ppi, cm and pt on,
    // mask on.
    KuvaIkkuna* later = openWindow();
    EXPECT_EQ(later->KuvaMittaKangas1()->dpiarvo(), 1000.0);
    EXPECT_TRUE(later->KuvaMittaKangas1()->Nayta_cm());
    EXPECT_TRUE(later->KuvaMittaKangas1()->Nayta_pt());
    EXPECT_FALSE(later->KuvaMittaKangas1()->Nayta_in());
    EXPECT_TRUE(later->KuvaMittaKangas1()->KaytaMaskia());
}

TEST_F(DisplayCommands, FullScreenByMenuAndByF11)
{
    KuvaIkkuna* w = openWindow();
    EXPECT_TRUE(choose(MenuName::kMenuNaytaKokonaytto));
    // Full screen is entered asynchronously, so the state is polled rather than read at once.
    EXPECT_TRUE(waitUntil([w] { return w->isFullScreenMode(); }));
    EXPECT_TRUE(choose(MenuName::kMenuNaytaKokonaytto));
    EXPECT_TRUE(waitUntil([w] { return !w->isFullScreenMode(); }));

    // The window is activated so the F11 key event reaches it.
    activate(w);
    QTest::keyClick(w, Qt::Key_F11);
    EXPECT_TRUE(waitUntil([w] { return w->isFullScreenMode(); }));
    platform::MenuDispatcher::instance().prepare();
    // While in full screen the menu item offers leaving it.
    EXPECT_EQ(s(item(MenuName::kMenuNaytaKokonaytto)->text()), "Exit Full Screen");
    QTest::keyClick(w, Qt::Key_F11);
    EXPECT_TRUE(waitUntil([w] { return !w->isFullScreenMode(); }));
    // Leaving full screen must bring the content back to 760 by 500.
    EXPECT_TRUE(waitUntil([w] { return w->contentWidth() == 760 && w->contentHeight() == 500; }));
}

// ---- The custom-resolution dialog -------------------------------------------------------------

TEST_F(DisplayCommands, OtherOpensTheDialogAttachedToItsWindow)
{
    KuvaIkkuna* w = openWindow();
    EXPECT_TRUE(choose(MenuName::MenuResoluutioMuu));
    ResonValintaIkkuna* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->AvaajaIkkuna(), w);
    EXPECT_EQ(d->parentWidget(), w);
    EXPECT_TRUE(d->isWindow());
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(s(d->windowTitle()), "ppi");
    EXPECT_EQ(d->contentWidth(), 400);
    EXPECT_EQ(d->contentHeight(), 120);
    EXPECT_EQ(s(d->Label1()->text()), "Image Resolution:");
    EXPECT_EQ(s(d->Label2()->text()), "ppi");
    EXPECT_EQ(s(d->PushButtonOK()->text()), "OK");
    EXPECT_EQ(s(d->PushButtonCancel()->text()), "Cancel");
    EXPECT_TRUE(d->Resokentta()->text().isEmpty()); // the current ppi is not shown
    EXPECT_EQ(d->Resokentta()->geometry(), QRect(210, 32, 80, 22));
    EXPECT_EQ(d->PushButtonOK()->geometry(), QRect(285, 80, 95, 20));
    EXPECT_EQ(d->PushButtonCancel()->geometry(), QRect(142, 80, 98, 20));
    EXPECT_EQ(d->menuWidget(), nullptr); // the application's menu bar stays
    // Attached over the top of its window.
    EXPECT_EQ(d->contentTop(), w->contentTop());
    // The dialog is centred over its window: (760 − 400) / 2 = 180 to the right of the window's
    // left edge, and level with its top.
    EXPECT_EQ(d->contentLeft(), w->contentLeft() + (760 - 400) / 2);
}

TEST_F(DisplayCommands, TypedValueSetsThisWindowOnlyAndIsNotStored)
{
    KuvaIkkuna* other = openWindow();
    KuvaIkkuna* w = openWindow();
    // Storing 300 first shows that a typed value leaves the stored preference untouched.
    AsetusModuuli::KirjoitaAsetus(QStringLiteral("dpiarvo"), QStringLiteral("300"));
    choose(MenuName::MenuResoluutioMuu);
    ResonValintaIkkuna* d = dialog();
    ASSERT_NE(d, nullptr);
    // The guard goes null once OK has closed the dialog and the deferred deletion has run.
    QPointer<ResonValintaIkkuna> guard(d);
    typeAndPress(d, QStringLiteral("250.5"), d->PushButtonOK());
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(w->KuvaMittaKangas1()->dpiarvo(), 250.5);
    EXPECT_EQ(other->KuvaMittaKangas1()->dpiarvo(), 300.0);
    EXPECT_EQ(s(pref("dpiarvo")), "300");

    platform::MenuDispatcher::instance().prepare();
    // A typed value not among the fixed entries appears as an extra checked item, with its
    // separator shown.
    EXPECT_EQ(s(item(MenuName::MenuResoluutioYlimaarainen)->text()), "250.5 ppi");
    EXPECT_TRUE(item(MenuName::MenuResoluutioYlimaarainen)->checked());
    EXPECT_TRUE(item(MenuName::MenuResoluutioYlimaarainen)->visible());
    EXPECT_TRUE(item(MenuName::MenuPPISeparator)->visible());

    // A window opened afterwards reads the stored value.
    EXPECT_EQ(openWindow()->KuvaMittaKangas1()->dpiarvo(), 300.0);
}

TEST_F(DisplayCommands, TypedValueIsReadInTheUsersLocale)
{
    KuvaIkkuna* w = openWindow();
    // In the Finnish locale the decimal mark is a comma, so "72,5" reads as 72.5.
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    choose(MenuName::MenuResoluutioMuu);
    typeAndPress(dialog(), QStringLiteral("72,5"), dialog()->PushButtonOK());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(w->KuvaMittaKangas1()->dpiarvo(), 72.5);
}

TEST_F(DisplayCommands, ZeroAndNegativeValuesAreAccepted)
{
    KuvaIkkuna* w = openWindow();
    // 0 and −5 are taken as they are; the last value, 300, matches a fixed entry, so that entry is
    // checked and the extra item is hidden.
    for (const double value : {0.0, -5.0, 300.0}) {
        choose(MenuName::MenuResoluutioMuu);
        typeAndPress(dialog(), QString::number(value), dialog()->PushButtonOK());
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(w->KuvaMittaKangas1()->dpiarvo(), value);
    }
    platform::MenuDispatcher::instance().prepare();
    EXPECT_TRUE(item(MenuName::MenuResoluutio300ppi)->checked());
    EXPECT_FALSE(item(MenuName::MenuResoluutioYlimaarainen)->visible());
}

TEST_F(DisplayCommands, TextThatIsNotANumberIsRefusedAndTheDialogStays)
{
    KuvaIkkuna* w = openWindow();
    choose(MenuName::MenuResoluutioMuu);
    ResonValintaIkkuna* d = dialog();
    ASSERT_NE(d, nullptr);
    // Empty text, letters, an overflowing number, nan and inf are all refused. The same dialog
    // stays open, and the window keeps its 300 ppi.
    for (const char* text : {"", "abc", "1e999", "nan", "inf"}) {
        typeAndPress(d, QLatin1String(text), d->PushButtonOK());
        // ASSERT rather than EXPECT, since the next pass types into d again.
        ASSERT_EQ(dialog(), d) << text;
        EXPECT_TRUE(d->isVisible()) << text;
        EXPECT_EQ(w->KuvaMittaKangas1()->dpiarvo(), 300.0) << text;
    }
}

TEST_F(DisplayCommands, CancelEscapeAndCloseChangeNothingAndReturnDoesNotConfirm)
{
    KuvaIkkuna* w = openWindow();
    choose(MenuName::MenuResoluutioMuu);
    typeAndPress(dialog(), QStringLiteral("123"), dialog()->PushButtonCancel());
    EXPECT_EQ(dialog(), nullptr);

    choose(MenuName::MenuResoluutioMuu);
    ResonValintaIkkuna* d = dialog();
    QTest::keyClicks(d->Resokentta(), QStringLiteral("456"));
    // Return in the field must not confirm; the dialog is still listed afterwards.
    QTest::keyClick(d->Resokentta(), Qt::Key_Return);
    EXPECT_EQ(dialog(), d); // OK is not the default button
    // Escape closes the dialog without applying the typed 456.
    QTest::keyClick(d->Resokentta(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog(), nullptr);

    choose(MenuName::MenuResoluutioMuu);
    QTest::keyClicks(dialog()->Resokentta(), QStringLiteral("789"));
    // Closing the dialog directly discards the typed 789 too; after all three ways out the window
    // still has 300 ppi.
    dialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(w->KuvaMittaKangas1()->dpiarvo(), 300.0);
}

TEST_F(DisplayCommands, OkWithAPictureRepaintsAndClosingTheWindowTakesTheDialogAlong)
{
    KuvaIkkuna* w = openWindow();
    w->KuvaMittaKangas1()->document()->setPicture(cornerPicture(40, 30));
    choose(MenuName::MenuResoluutioMuu);
    // With a picture loaded, confirming a value repaints the canvas.
    EXPECT_GT(paintsAfter(w, [] { typeAndPress(dialog(), QStringLiteral("180"), dialog()->PushButtonOK()); }), 0);
    EXPECT_EQ(w->KuvaMittaKangas1()->dpiarvo(), 180.0);

    choose(MenuName::MenuResoluutioMuu);
    QPointer<ResonValintaIkkuna> d(dialog());
    // The dialog is a child of the window, so closing the window destroys the dialog once deferred
    // deletions run.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());
}

} // namespace
