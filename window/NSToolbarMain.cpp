/*
 * Builds the image window's customisable toolbar. The constructor uses one list of three controls
 * with separators as both the allowed items and the default arrangement. Each later request for an
 * identifier creates the matching segment pair, binds it to the toolbar's window and records it.
 */
#include "window/NSToolbarMain.h"

#include "window/KuvaIkkuna.h"
#include "window/NSToolbarEkaSegment.h"
#include "window/NSToolbarKolmasSegment.h"
#include "window/NSToolbarTokaSegment.h"

NSToolbarMain::NSToolbarMain(QWidget* parent) : platform::CustomizableToolbar(toolbarIdentifier(), parent)
{
    setAllowsUserCustomization(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QString separator = separatorIdentifier();
    const QStringList items{QStringLiteral("avaa-tallenna"), separator, QStringLiteral("valitse"), separator,
                            QStringLiteral("tutki")};
    // The allowed set and the default are the same list, so customisation offers only these three
    // controls and separators.
    AllowEdit_ = items;
    ItemIdentifiers_ = items;
    reload();
}

QString NSToolbarMain::toolbarIdentifier()
{
    return QStringLiteral("pikselora.toolbar");
}

// Every request makes a fresh control, also for an identifier asked for before.
QWidget* NSToolbarMain::itemForItemIdentifier(const QString& identifier, bool)
{
    ToolbarSegmentPair* control = nullptr;
    if (identifier == QLatin1String("avaa-tallenna")) control = new NSToolbarEkaSegment();
    else if (identifier == QLatin1String("valitse")) control = new NSToolbarTokaSegment();
    else if (identifier == QLatin1String("tutki")) control = new NSToolbarKolmasSegment();
    // Any other identifier yields null and nothing is recorded.
    if (!control) return nullptr;
    // When the toolbar's parent is not an image window, the cast gives null and the control
    // follows no window.
    control->followWindow(qobject_cast<const KuvaIkkuna*>(parentWidget()));
    control->setObjectName(identifier);
    myItems_.append(control);
    return control;
}
