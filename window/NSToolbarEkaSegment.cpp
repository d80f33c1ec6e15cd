#include "window/NSToolbarEkaSegment.h"

#include "platform/shell/MenuDispatcher.h"
#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"
#include "services/MenuName.h"
#include "services/SharedState.h"

NSToolbarEkaSegment::NSToolbarEkaSegment(QWidget* parent)
    : ToolbarSegmentPair({AvaaKansioLM(), Kielimoduli::kMenuAvaa()}, {UusiDokumenttiLM(), Kielimoduli::kMenuUusi()},
                         parent)
{
}

// Open runs the application's Open dialog without closing an empty window first; New is the
// application's New command.
void NSToolbarEkaSegment::Event_Action(int segment)
{
    if (segment == 0) {
        if (SharedState* app = SharedState::current()) app->AvaaTiedosto();
    } else if (segment == 1) {
        platform::MenuDispatcher::instance().runCommand(MenuName::kMenuArkistokMenuUusi, frontImageWindow());
    }
}
