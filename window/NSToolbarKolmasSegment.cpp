#include "window/NSToolbarKolmasSegment.h"

#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"
#include "window/CompanionWindows.h"
#include "window/KuvaIkkuna.h"

NSToolbarKolmasSegment::NSToolbarKolmasSegment(QWidget* parent)
    : ToolbarSegmentPair({SuurennusLM(), Kielimoduli::kMenuNaytaSuurennuslasi()},
                         {Info1LM(), QStringLiteral("Info")}, parent)
{
}

void NSToolbarKolmasSegment::Event_Action(int segment)
{
    KuvaIkkuna* w = frontImageWindow();
    if (!w) return;
    if (segment == 0) CompanionWindows::toggleMagnifier(w, false);
    else if (segment == 1) CompanionWindows::toggleInformation(w);
}
