#include "window/NSToolbarTokaSegment.h"

#include "platform/shell/MenuDispatcher.h"
#include "platform/shell/Window.h"
#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"
#include "services/MenuName.h"

NSToolbarTokaSegment::NSToolbarTokaSegment(QWidget* parent)
    : ToolbarSegmentPair({TallennaValintaLM(), Kielimoduli::kMenuTallennaNimella()},
                         {PoistaValintaLM(), Kielimoduli::kMenuPoistaValinta()}, parent)
{
}

// Both act on the front image window: the save in the source's own type, and the window's own
// Deselect command.
void NSToolbarTokaSegment::Event_Action(int segment)
{
    platform::Window* w = frontImageWindow();
    if (!w) return;
    if (segment == 0) Q_EMIT saveCropRequested();
    else if (segment == 1) platform::MenuDispatcher::instance().runCommand(MenuName::kMenuTyokalutkMenuPoistaValinta, w);
}
