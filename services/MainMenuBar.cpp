/*
 * Builds the shared menu tree once, one top-level menu per builder in the constructor's call
 * order, every item through add. add gives each item its MenuName text as name and the
 * enumerator's value as id, the id under which Window keeps a menu handler, and files it in items_
 * so Item reaches it without a search. Captions come from Kielimoduli in the user's language, read
 * once while the tree is built.
 */
#include "services/MainMenuBar.h"

#include "services/Kielimoduli.h"

using platform::MenuItem;
using N = MenuName;

MainMenuBar* MainMenuBar::instance()
{
    // The first call builds the bar; later calls return the same one.
    static MainMenuBar* bar = new MainMenuBar();
    return bar;
}

MainMenuBar::MainMenuBar()
{
    // Each builder appends its menu to the bar itself, so this call order is the bar's menu order.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
}

MenuItem* MainMenuBar::add(MenuItem* parent, MenuName name, const QString& caption, const QString& shortcut,
                           MenuItem::Kind kind)
{
    // A caption of "-" makes a separator whatever kind was passed; separators still take their own
    // name, so each gets an id and an items_ slot.
    if (caption == QLatin1String("-")) kind = MenuItem::Kind::Separator;
    auto* item = new MenuItem(QLatin1String(menuNameText(name)), caption, kind);
    // The id is the enumerator's int value, e.g. 41 for kMenuNaytaIn, the same value
    // Window::registerMenuHandler converts a name to.
    item->setId(static_cast<int>(name));
    item->setAutoEnabled(true);
    item->setVisible(true);
    if (!shortcut.isEmpty()) item->setShortcut(shortcut);
    parent->addMenu(item);
    // Each name is passed once across the builders, so every slot is filled once; a second use of
    // a name would overwrite its slot.
    items_[static_cast<size_t>(name)] = item;
    return item;
}

void MainMenuBar::Untitled0()
{
    MenuItem* file = add(this, N::FileMenu, Kielimoduli::kMenuArkisto());
    add(file, N::kMenuArkistokMenuUusi, Kielimoduli::kMenuUusi(), QStringLiteral("Cmd+N"));
    add(file, N::kMenuArkistokMenuAvaa, Kielimoduli::kMenuAvaa(), QStringLiteral("Cmd+O"));
    add(file, N::kMenuArkistokMenuSulje, Kielimoduli::kMenuSulje(), QStringLiteral("Cmd+W"));
    add(file, N::UntitledSeparator, QStringLiteral("-"));
    add(file, N::ArkistoMenuPalajastaFinderissa, Kielimoduli::kMenuPalajastaFinderissa());
    add(file, N::UntitledSeparator8, QStringLiteral("-"));
    add(file, N::MenuFileTallenna, Kielimoduli::kMenuTallenna());
    add(file, N::kMenuArkistokMenuTallennaNimella, Kielimoduli::kMenuTallennaNimella(), QStringLiteral("Cmd+S"));
    add(file, N::FileQuit, Kielimoduli::kMenuLopetaOhjelma(), QStringLiteral("Cmd+Q"), MenuItem::Kind::Quit);
}

void MainMenuBar::Untitled1()
{
    using E = MenuItem::EditCommand;
    MenuItem* edit = add(this, N::EditMenu, Kielimoduli::kMenuMuokkaa());
    // add returns the item, so the edit command is set on it in the same statement.
    add(edit, N::EditUndo, Kielimoduli::kMenuPeru(), QStringLiteral("Cmd+Z"))->setEditCommand(E::Undo);
    add(edit, N::EditSeparator1, QStringLiteral("-"));
    add(edit, N::EditCut, Kielimoduli::kMenuLeikkaa(), QStringLiteral("Cmd+X"))->setEditCommand(E::Cut);
    add(edit, N::EditCopy, Kielimoduli::kMenuKopioi(), QStringLiteral("Cmd+C"))->setEditCommand(E::Copy);
    add(edit, N::EditPaste, Kielimoduli::kMenuSijoita(), QStringLiteral("Cmd+V"))->setEditCommand(E::Paste);
    add(edit, N::EditClear, Kielimoduli::kMenuPoista())->setEditCommand(E::Clear);
    add(edit, N::EditSeparator2, QStringLiteral("-"));
    add(edit, N::EditSelectAll, Kielimoduli::kMenuValitseKaikki(), QStringLiteral("Cmd+A"))->setEditCommand(E::SelectAll);
    // The shortcut is given as an empty QString only to reach the kind parameter; with it empty,
    // add sets no shortcut.
    add(edit, N::MenuApplicationTietojaOhjelmasta, Kielimoduli::kMenuTietojaOhjelmasta(), QString(),
        MenuItem::Kind::ApplicationMenu);
}

void MainMenuBar::Untitled2()
{
    MenuItem* view = add(this, N::kMenuNaytaMenu, Kielimoduli::kMenuNayta());
    MenuItem* resolution = add(view, N::kMenuNaytakMenuResoluutio, Kielimoduli::kMenuResoluutio());
    for (const FixedResolution& fixed : kFixedResolutions) {
        // The caption comes from the table's number, e.g. 132 gives "132 ppi"; all fourteen go
        // into group kResolutionGroup (1), in table order.
        MenuItem* item = add(resolution, fixed.item, QStringLiteral("%1 ppi").arg(fixed.ppi));
        item->setCheckable(true);
        item->setExclusiveGroup(kResolutionGroup);
    }
    add(resolution, N::UntitledSeparator2, QStringLiteral("-"));
    add(resolution, N::MenuResoluutioMuu, Kielimoduli::kMenuMuu());
    add(resolution, N::MenuPPISeparator, QStringLiteral("-"));
    // Checkable like the resolutions but outside their exclusive group, as are the unit items
    // below.
    add(resolution, N::MenuResoluutioYlimaarainen, QStringLiteral("Ylimaarainen"))->setCheckable(true);
    add(view, N::UntitledSeparator1, QStringLiteral("-"));
    // The unit captions are literal texts, not looked up in Kielimoduli.
    add(view, N::kMenuNaytaIn, QStringLiteral("in"))->setCheckable(true);
    add(view, N::kMenuNaytacm, QStringLiteral("cm"))->setCheckable(true);
    add(view, N::kMenuNaytapx, QStringLiteral("px"))->setCheckable(true);
    add(view, N::kMenuNaytappi, QStringLiteral("ppi"))->setCheckable(true);
    add(view, N::kMenuNaytapt, QStringLiteral("pt"))->setCheckable(true);
    add(view, N::UntitledSeparator9, QStringLiteral("-"));
    add(view, N::MenuNaytaUsemask, Kielimoduli::kMenuUseMask())->setCheckable(true);
    add(view, N::UntitledSeparator3, QStringLiteral("-"));
    add(view, N::kMenuNaytaKokonaytto, Kielimoduli::kMenuKokoNaytto(), QStringLiteral("Cmd+Control+F"));
}

void MainMenuBar::Untitled3()
{
    MenuItem* tools = add(this, N::kMenuTyokalutMenu, Kielimoduli::kMenuTyokalut());
    add(tools, N::kMenuTyokalutkMenuPyoritaOikealle, Kielimoduli::kMenuPyoritaOikealle(), QStringLiteral("Cmd+R"));
    add(tools, N::kMenuTyokalutkMenuPyoritaVasemmalle, Kielimoduli::kMenuPyoritaVasemmalle(), QStringLiteral("Cmd+L"));
    add(tools, N::kMenuTyokalutkMenuPystypeilikuva, Kielimoduli::kMenuPystypeilikuva());
    add(tools, N::kMenuTyokalutkMenuVaakapeilikuva, Kielimoduli::kMenuVaakapeilikuva());
    add(tools, N::UntitledSeparator4, QStringLiteral("-"));
    add(tools, N::MenuTyokalutSuurennuslasi, Kielimoduli::kMenuNaytaSuurennuslasi(), QStringLiteral("Cmd+<"));
    add(tools, N::kMenuTyokalutInfo, QStringLiteral("Info"), QStringLiteral("Cmd+i"));
    add(tools, N::UntitledSeparator7, QStringLiteral("-"));
    add(tools, N::kMenuTyokalutkMenuPoistaValinta, Kielimoduli::kMenuPoistaValinta(), QStringLiteral("Cmd+D"));
}

void MainMenuBar::Untitled4()
{
    MenuItem* window = add(this, N::WindowMenu, Kielimoduli::kMenuIkkuna());
    add(window, N::WindowMenuPienenna, Kielimoduli::kMenuPienenna(), QStringLiteral("Cmd+M"));
    add(window, N::WindowMenuZoomaa, Kielimoduli::kMenuZoomaa());
    add(window, N::UntitledSeparator0, QStringLiteral("-"));
    add(window, N::WindowMenuTuoKaikkiEteen, Kielimoduli::kMenuTuoKaikkiEteen());
    // The menu's last named item is a separator; nothing after it is added here.
    add(window, N::UntitledSeparator5, QStringLiteral("-"));
}

void MainMenuBar::Untitled5()
{
    // The Help menu is added with no items of its own.
    add(this, N::kMenuOhjeMenu, Kielimoduli::kMenuOhje());
}
