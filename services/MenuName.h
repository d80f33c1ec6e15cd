/*
 * Turns the one X-macro list into the MenuName enumeration, the count kMenuNameCount that sizes
 * MainMenuBar's items_ array, and the text array behind menuNameText, and adds the table of fixed
 * resolutions that MainMenuBar's View builder loops over. Because every part expands the same
 * list, an enumerator's value, its text and its slot in items_ always line up, and a name added to
 * the list reaches all three at once. The enumerator's value is also the item's id in the model,
 * so Window's handler templates and the built items meet on the same int.
 */
#pragma once

#include <array>

// The names of the main menu bar's items: the one list from which the enumeration and the items'
// text names are both generated, so that code names an item by a constant that the compiler checks
// (MenuName::kMenuNaytaIn) and never by a text looked up at run time. In menu order, depth first.
#define PIKSELORA_MENU_NAMES(X)                                                                          \
    X(FileMenu)                                                                                          \
    X(kMenuArkistokMenuUusi)                                                                             \
    X(kMenuArkistokMenuAvaa)                                                                             \
    X(kMenuArkistokMenuSulje)                                                                            \
    X(UntitledSeparator)                                                                                 \
    X(ArkistoMenuPalajastaFinderissa)                                                                    \
    X(UntitledSeparator8)                                                                                \
    X(MenuFileTallenna)                                                                                  \
    X(kMenuArkistokMenuTallennaNimella)                                                                  \
    X(FileQuit)                                                                                          \
    X(EditMenu)                                                                                          \
    X(EditUndo)                                                                                          \
    X(EditSeparator1)                                                                                    \
    X(EditCut)                                                                                           \
    X(EditCopy)                                                                                          \
    X(EditPaste)                                                                                         \
    X(EditClear)                                                                                         \
    X(EditSeparator2)                                                                                    \
    X(EditSelectAll)                                                                                     \
    X(MenuApplicationTietojaOhjelmasta)                                                                  \
    X(kMenuNaytaMenu)                                                                                    \
    X(kMenuNaytakMenuResoluutio)                                                                         \
    X(MenuResoluutio132ppi)                                                                              \
    X(MenuResoluutio150ppi)                                                                              \
    X(MenuResoluutio170ppi)                                                                              \
    X(MenuResoluutio200ppi)                                                                              \
    X(MenuResoluutio240ppi)                                                                              \
    X(MenuResoluutio264ppi)                                                                              \
    X(MenuResoluutio270ppi)                                                                              \
    X(MenuResoluutio300ppi)                                                                              \
    X(MenuResoluutio326ppi)                                                                              \
    X(MenuResoluutio360ppi)                                                                              \
    X(MenuResoluutio600ppi)                                                                              \
    X(MenuResoluutio800ppi)                                                                              \
    X(MenuResoluutio1000ppi)                                                                             \
    X(MenuResoluutio1200ppi)                                                                             \
    X(UntitledSeparator2)                                                                                \
    X(MenuResoluutioMuu)                                                                                 \
    X(MenuPPISeparator)                                                                                  \
    X(MenuResoluutioYlimaarainen)                                                                        \
    X(UntitledSeparator1)                                                                                \
    X(kMenuNaytaIn)                                                                                      \
    X(kMenuNaytacm)                                                                                      \
    X(kMenuNaytapx)                                                                                      \
    X(kMenuNaytappi)                                                                                     \
    X(kMenuNaytapt)                                                                                      \
    X(UntitledSeparator9)                                                                                \
    X(MenuNaytaUsemask)                                                                                  \
    X(UntitledSeparator3)                                                                                \
    X(kMenuNaytaKokonaytto)                                                                              \
    X(kMenuTyokalutMenu)                                                                                 \
    X(kMenuTyokalutkMenuPyoritaOikealle)                                                                 \
    X(kMenuTyokalutkMenuPyoritaVasemmalle)                                                               \
    X(kMenuTyokalutkMenuPystypeilikuva)                                                                  \
    X(kMenuTyokalutkMenuVaakapeilikuva)                                                                  \
    X(UntitledSeparator4)                                                                                \
    X(MenuTyokalutSuurennuslasi)                                                                         \
    X(kMenuTyokalutInfo)                                                                                 \
    X(UntitledSeparator7)                                                                                \
    X(kMenuTyokalutkMenuPoistaValinta)                                                                   \
    X(WindowMenu)                                                                                        \
    X(WindowMenuPienenna)                                                                                \
    X(WindowMenuZoomaa)                                                                                  \
    X(UntitledSeparator0)                                                                                \
    X(WindowMenuTuoKaikkiEteen)                                                                          \
    X(UntitledSeparator5)                                                                                \
    X(kMenuOhjeMenu)

// No enumerator sets its own value, so they run from 0 upward in list order: FileMenu is 0,
// EditMenu 10, kMenuNaytaMenu 20, kMenuNaytaIn 41, kMenuOhjeMenu 66, and the count is 67. The
// underlying type is int so that static_cast<int> gives the item id without loss. Inserting or
// reordering a name shifts every later value, and with it ids and items_ slots, so code names
// items by constant and never by number.
enum class MenuName : int {
// Each name expands to "name,", and the comma left after the last one is allowed in an
// enumeration, so the list needs no special last entry.
#define PIKSELORA_MENU_NAME_ENUM(name) name,
    PIKSELORA_MENU_NAMES(PIKSELORA_MENU_NAME_ENUM)
#undef PIKSELORA_MENU_NAME_ENUM
};

// How many names there are (every item of the bar except the Window menu's run-time entries).
constexpr int kMenuNameCount = 0
#define PIKSELORA_MENU_NAME_COUNT(name) +1
    PIKSELORA_MENU_NAMES(PIKSELORA_MENU_NAME_COUNT)
#undef PIKSELORA_MENU_NAME_COUNT
    ;

// The item's name as text, as the model carries it ("kMenuNaytaIn").
constexpr const char* menuNameText(MenuName name)
{
    // Stringizing the same list gives an array whose element i is the text of the enumerator with
    // value i; the order needs no upkeep because both come from one macro. The elements point to
    // string literals, which have static storage, so the returned pointer stays valid after the
    // call.
    constexpr const char* texts[] = {
#define PIKSELORA_MENU_NAME_TEXT(name) #name,
        PIKSELORA_MENU_NAMES(PIKSELORA_MENU_NAME_TEXT)
#undef PIKSELORA_MENU_NAME_TEXT
    };
    // The enumerator's value is the index: kMenuNaytaIn is 41 and texts[41] is "kMenuNaytaIn". The
    // name must be one of the enumerators; a value cast from an int outside 0 to 66 falls outside
    // the array.
    return texts[static_cast<int>(name)];
}

// The fourteen fixed print resolutions of the Image Resolution submenu and their items, in menu order.
struct FixedResolution {
    // The number shown in the item's caption: MainMenuBar formats "%1 ppi", so 132 becomes "132
    // ppi".
    int ppi;
    // The enumerator whose item gets that caption; MainMenuBar makes it checkable and puts it in
    // exclusive group kResolutionGroup.
    MenuName item;
};
// Ascending ppi, matching enumerators 22 to 35 (MenuResoluutio132ppi to MenuResoluutio1200ppi), so
// the loop that walks this table adds the items in menu order straight after
// kMenuNaytakMenuResoluutio. Each number must agree with its enumerator by hand, since the name
// carries the number only as text. The size 14 is fixed by the template argument: a fifteenth
// initialiser fails to compile, and with fewer the rest would be value-initialised to ppi 0 and
// MenuName value 0, FileMenu.
constexpr std::array<FixedResolution, 14> kFixedResolutions = {{
    {132, MenuName::MenuResoluutio132ppi}, {150, MenuName::MenuResoluutio150ppi},
    {170, MenuName::MenuResoluutio170ppi}, {200, MenuName::MenuResoluutio200ppi},
    {240, MenuName::MenuResoluutio240ppi}, {264, MenuName::MenuResoluutio264ppi},
    {270, MenuName::MenuResoluutio270ppi}, {300, MenuName::MenuResoluutio300ppi},
    {326, MenuName::MenuResoluutio326ppi}, {360, MenuName::MenuResoluutio360ppi},
    {600, MenuName::MenuResoluutio600ppi}, {800, MenuName::MenuResoluutio800ppi},
    {1000, MenuName::MenuResoluutio1000ppi}, {1200, MenuName::MenuResoluutio1200ppi},
}};
