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
    if (!frontImageWindow()) return;
    if (segment == 0) Q_EMIT magnifierToggleRequested();
    else if (segment == 1) Q_EMIT informationToggleRequested();
}
