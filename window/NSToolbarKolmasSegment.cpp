/*
 * Builds the toolbar's companion pair. Event_Action maps segment 0 to the magnifier command and
 * segment 1 to the information command; followWindow ties each segment's enabled state to that
 * command's action.
 */
#include "window/NSToolbarKolmasSegment.h"

#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"

NSToolbarKolmasSegment::NSToolbarKolmasSegment(QWidget* parent)
    : ToolbarSegmentPair({SuurennusLM(), Kielimoduli::kMenuNaytaSuurennuslasi()},
                         {Info1LM(), QStringLiteral("Info")}, parent)
{
}

void NSToolbarKolmasSegment::Event_Action(int segment)
{
    if (segment == 0) trigger(KuvaIkkuna::ToolbarCommand::Magnifier);
    else if (segment == 1) trigger(KuvaIkkuna::ToolbarCommand::Information);
}

void NSToolbarKolmasSegment::followWindow(const KuvaIkkuna* window)
{
    follow(0, window, KuvaIkkuna::ToolbarCommand::Magnifier);
    follow(1, window, KuvaIkkuna::ToolbarCommand::Information);
}
