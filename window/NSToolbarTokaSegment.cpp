#include "window/NSToolbarTokaSegment.h"

#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"

NSToolbarTokaSegment::NSToolbarTokaSegment(QWidget* parent)
    : ToolbarSegmentPair({TallennaValintaLM(), Kielimoduli::kMenuTallennaNimella()},
                         {PoistaValintaLM(), Kielimoduli::kMenuPoistaValinta()}, parent)
{
}

// Both act on the front image window: the save in the source's own type, and the window's own
// Deselect command.
void NSToolbarTokaSegment::Event_Action(int segment)
{
    if (segment == 0) trigger(KuvaIkkuna::ToolbarCommand::SaveInSourceType);
    else if (segment == 1) trigger(KuvaIkkuna::ToolbarCommand::Deselect);
}

void NSToolbarTokaSegment::followWindow(const KuvaIkkuna* window)
{
    follow(0, window, KuvaIkkuna::ToolbarCommand::SaveInSourceType);
    follow(1, window, KuvaIkkuna::ToolbarCommand::Deselect);
}
