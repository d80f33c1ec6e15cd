#include "window/NSToolbarEkaSegment.h"

#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"
#include "services/SharedState.h"
#include "window/KuvaIkkuna.h"

NSToolbarEkaSegment::NSToolbarEkaSegment(QWidget* parent)
    : ToolbarSegmentPair({AvaaKansioLM(), Kielimoduli::kMenuAvaa()}, {UusiDokumenttiLM(), Kielimoduli::kMenuUusi()},
                         parent)
{
}

// Open runs the application's Open dialog without closing an empty window first.
void NSToolbarEkaSegment::Event_Action(int segment)
{
    if (segment == 0) {
        if (SharedState* app = SharedState::current()) app->AvaaTiedosto();
    } else if (segment == 1) {
        auto* window = new KuvaIkkuna();
        window->show();
    }
}
