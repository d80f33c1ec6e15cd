#include "services/MainMenuBar.h"

#include "services/Kielimoduli.h"

using platform::MenuItem;

MainMenuBar* MainMenuBar::instance()
{
    static MainMenuBar* bar = new MainMenuBar();
    return bar;
}

MainMenuBar::MainMenuBar()
{
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
}

MenuItem* MainMenuBar::add(MenuItem* parent, const QString& name, const QString& caption, const QString& shortcut,
                           MenuItem::Kind kind)
{
    if (caption == QLatin1String("-")) kind = MenuItem::Kind::Separator;
    auto* item = new MenuItem(name, caption, kind);
    item->setAutoEnabled(true);
    item->setVisible(true);
    if (!shortcut.isEmpty()) item->setShortcut(shortcut);
    parent->addMenu(item);
    return item;
}

void MainMenuBar::Untitled0()
{
    MenuItem* file = add(this, QStringLiteral("FileMenu"), Kielimoduli::kMenuArkisto());
    add(file, QStringLiteral("kMenuArkistokMenuUusi"), Kielimoduli::kMenuUusi(), QStringLiteral("Cmd+N"));
    add(file, QStringLiteral("kMenuArkistokMenuAvaa"), Kielimoduli::kMenuAvaa(), QStringLiteral("Cmd+O"));
    add(file, QStringLiteral("kMenuArkistokMenuSulje"), Kielimoduli::kMenuSulje(), QStringLiteral("Cmd+W"));
    add(file, QStringLiteral("UntitledSeparator"), QStringLiteral("-"));
    add(file, QStringLiteral("ArkistoMenuPalajastaFinderissa"), Kielimoduli::kMenuPalajastaFinderissa());
    add(file, QStringLiteral("UntitledSeparator8"), QStringLiteral("-"));
    add(file, QStringLiteral("MenuFileTallenna"), Kielimoduli::kMenuTallenna());
    add(file, QStringLiteral("kMenuArkistokMenuTallennaNimella"), Kielimoduli::kMenuTallennaNimella(), QStringLiteral("Cmd+S"));
    add(file, QStringLiteral("FileQuit"), Kielimoduli::kMenuLopetaOhjelma(), QStringLiteral("Cmd+Q"), MenuItem::Kind::Quit);
}

void MainMenuBar::Untitled1()
{
    MenuItem* edit = add(this, QStringLiteral("EditMenu"), Kielimoduli::kMenuMuokkaa());
    add(edit, QStringLiteral("EditUndo"), Kielimoduli::kMenuPeru(), QStringLiteral("Cmd+Z"));
    add(edit, QStringLiteral("EditSeparator1"), QStringLiteral("-"));
    add(edit, QStringLiteral("EditCut"), Kielimoduli::kMenuLeikkaa(), QStringLiteral("Cmd+X"));
    add(edit, QStringLiteral("EditCopy"), Kielimoduli::kMenuKopioi(), QStringLiteral("Cmd+C"));
    add(edit, QStringLiteral("EditPaste"), Kielimoduli::kMenuSijoita(), QStringLiteral("Cmd+V"));
    add(edit, QStringLiteral("EditClear"), Kielimoduli::kMenuPoista());
    add(edit, QStringLiteral("EditSeparator2"), QStringLiteral("-"));
    add(edit, QStringLiteral("EditSelectAll"), Kielimoduli::kMenuValitseKaikki(), QStringLiteral("Cmd+A"));
    add(edit, QStringLiteral("MenuApplicationTietojaOhjelmasta"), Kielimoduli::kMenuTietojaOhjelmasta(), QString(),
        MenuItem::Kind::ApplicationMenu);
}

void MainMenuBar::Untitled2()
{
    MenuItem* view = add(this, QStringLiteral("kMenuNaytaMenu"), Kielimoduli::kMenuNayta());
    add(view, QStringLiteral("kMenuNaytakMenuResoluutio"), Kielimoduli::kMenuResoluutio());
    MenuItem* resolution = child(QStringLiteral("kMenuNaytaMenu"))->child(QStringLiteral("kMenuNaytakMenuResoluutio"));
    for (const int ppi : {132, 150, 170, 200, 240, 264, 270, 300, 326, 360, 600, 800, 1000, 1200}) {
        add(resolution, QStringLiteral("MenuResoluutio%1ppi").arg(ppi), QStringLiteral("%1 ppi").arg(ppi));
    }
    add(resolution, QStringLiteral("UntitledSeparator2"), QStringLiteral("-"));
    add(resolution, QStringLiteral("MenuResoluutioMuu"), Kielimoduli::kMenuMuu());
    add(resolution, QStringLiteral("MenuPPISeparator"), QStringLiteral("-"));
    add(resolution, QStringLiteral("MenuResoluutioYlimaarainen"), QStringLiteral("Ylimaarainen"));
    add(view, QStringLiteral("UntitledSeparator1"), QStringLiteral("-"));
    add(view, QStringLiteral("kMenuNaytaIn"), QStringLiteral("in"));
    add(view, QStringLiteral("kMenuNaytacm"), QStringLiteral("cm"));
    add(view, QStringLiteral("kMenuNaytapx"), QStringLiteral("px"));
    add(view, QStringLiteral("kMenuNaytappi"), QStringLiteral("ppi"));
    add(view, QStringLiteral("kMenuNaytapt"), QStringLiteral("pt"));
    add(view, QStringLiteral("UntitledSeparator9"), QStringLiteral("-"));
    add(view, QStringLiteral("MenuNaytaUsemask"), Kielimoduli::kMenuUseMask());
    add(view, QStringLiteral("UntitledSeparator3"), QStringLiteral("-"));
    add(view, QStringLiteral("kMenuNaytaKokonaytto"), Kielimoduli::kMenuKokoNaytto(), QStringLiteral("Cmd+Control+F"));
}

void MainMenuBar::Untitled3()
{
    MenuItem* tools = add(this, QStringLiteral("kMenuTyokalutMenu"), Kielimoduli::kMenuTyokalut());
    add(tools, QStringLiteral("kMenuTyokalutkMenuPyoritaOikealle"), Kielimoduli::kMenuPyoritaOikealle(), QStringLiteral("Cmd+R"));
    add(tools, QStringLiteral("kMenuTyokalutkMenuPyoritaVasemmalle"), Kielimoduli::kMenuPyoritaVasemmalle(), QStringLiteral("Cmd+L"));
    add(tools, QStringLiteral("kMenuTyokalutkMenuPystypeilikuva"), Kielimoduli::kMenuPystypeilikuva());
    add(tools, QStringLiteral("kMenuTyokalutkMenuVaakapeilikuva"), Kielimoduli::kMenuVaakapeilikuva());
    add(tools, QStringLiteral("UntitledSeparator4"), QStringLiteral("-"));
    add(tools, QStringLiteral("MenuTyokalutSuurennuslasi"), Kielimoduli::kMenuNaytaSuurennuslasi(), QStringLiteral("Cmd+<"));
    add(tools, QStringLiteral("kMenuTyokalutInfo"), QStringLiteral("Info"), QStringLiteral("Cmd+i"));
    add(tools, QStringLiteral("UntitledSeparator7"), QStringLiteral("-"));
    add(tools, QStringLiteral("kMenuTyokalutkMenuPoistaValinta"), Kielimoduli::kMenuPoistaValinta(), QStringLiteral("Cmd+D"));
}

void MainMenuBar::Untitled4()
{
    MenuItem* window = add(this, QStringLiteral("WindowMenu"), Kielimoduli::kMenuIkkuna());
    add(window, QStringLiteral("WindowMenuPienenna"), Kielimoduli::kMenuPienenna(), QStringLiteral("Cmd+M"));
    add(window, QStringLiteral("WindowMenuZoomaa"), Kielimoduli::kMenuZoomaa());
    add(window, QStringLiteral("UntitledSeparator0"), QStringLiteral("-"));
    add(window, QStringLiteral("WindowMenuTuoKaikkiEteen"), Kielimoduli::kMenuTuoKaikkiEteen());
    add(window, QStringLiteral("UntitledSeparator5"), QStringLiteral("-"));
}

void MainMenuBar::Untitled5()
{
    add(this, QStringLiteral("kMenuOhjeMenu"), Kielimoduli::kMenuOhje());
}
