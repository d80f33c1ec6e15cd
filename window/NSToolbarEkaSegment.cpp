#include "window/NSToolbarEkaSegment.h"

#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"

NSToolbarEkaSegment::NSToolbarEkaSegment(QWidget* parent)
    : ToolbarSegmentPair({AvaaKansioLM(), Kielimoduli::kMenuAvaa()}, {UusiDokumenttiLM(), Kielimoduli::kMenuUusi()},
                         parent)
{
}

// Open runs the application's Open dialog without closing an empty window first; New is the
// application's New command.
void NSToolbarEkaSegment::Event_Action(int segment)
{
    if (segment == 0) trigger(KuvaIkkuna::ToolbarCommand::Open);
    else if (segment == 1) trigger(KuvaIkkuna::ToolbarCommand::New);
}

void NSToolbarEkaSegment::followWindow(const KuvaIkkuna* window)
{
    follow(0, window, KuvaIkkuna::ToolbarCommand::Open);
    follow(1, window, KuvaIkkuna::ToolbarCommand::New);
}
