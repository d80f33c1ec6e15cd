// The framework's own texts follow the user's language: the start-up installs Qt's translations
// beside ours, so a standard button of a Finnish user reads in Finnish, and the toolbar's
// customisation dialog has its own Finnish texts.
#include "window/WindowTestSupport.h"

#include "app/App.h"
#include "platform/base/Localization.h"
#include "platform/shell/CustomizableToolbar.h"
#include "platform/shell/ToolbarCustomizationDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>

using namespace wintest;

namespace {

bool qtFinnishInstalled()
{
    return QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fi.qm"));
}

// A standard button's text without its mnemonic sign.
QString plain(QAbstractButton* button)
{
    return button ? button->text().remove(QLatin1Char('&')) : QString();
}

QString standardCancelText()
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return plain(box.button(QDialogButtonBox::Cancel));
}

class FrameworkTranslations : public WindowTest {
protected:
    void TearDown() override
    {
        App::Shutdown();
        platform::Localization::setForcedLanguage(QString());
        WindowTest::TearDown();
    }
};

TEST_F(FrameworkTranslations, AFinnishUsersStandardButtonsAreFinnishAndAnEnglishUsersEnglish)
{
    if (!qtFinnishInstalled()) GTEST_SKIP() << "qtbase_fi.qm is not installed (package qttranslations5-l10n)";
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(s(standardCancelText()), "Cancel") << "before the start-up the framework speaks English";
    App::Startup();
    EXPECT_EQ(s(standardCancelText()), "Peru");
    App::Shutdown();

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    App::Startup();
    EXPECT_EQ(s(standardCancelText()), "Cancel");
}

TEST_F(FrameworkTranslations, TheToolbarCustomisationSpeaksFinnish)
{
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    App::Startup();
    auto* w = qobject_cast<KuvaIkkuna*>(platform::WindowList::instance().at(0));
    ASSERT_NE(w, nullptr);
    auto* toolbar = qobject_cast<platform::CustomizableToolbar*>(w->MainToolbar());
    ASSERT_NE(toolbar, nullptr);

    std::unique_ptr<QMenu> menu(toolbar->makeContextMenu(nullptr));
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Muokkaa ty\u00F6kalupalkkia\u2026"));

    platform::ToolbarCustomizationDialog* dialog = toolbar->runCustomizationPalette();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Muokkaa ty\u00F6kalupalkkia"));
    QStringList buttons;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text().remove(QLatin1Char('&'));
    for (const char* finnish : {"Lis\u00E4\u00E4", "Poista", "Siirr\u00E4 yl\u00F6s", "Siirr\u00E4 alas", "Oletusjoukko"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(finnish))) << finnish << " missing from " << s(buttons.join(", "));
    QStringList labels;
    for (QLabel* l : dialog->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Kohteet")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Ty\u00F6kalupalkki")));
    if (qtFinnishInstalled()) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(s(plain(box->button(QDialogButtonBox::Cancel))), "Peru");
    }
    dialog->reject();
}

} // namespace
