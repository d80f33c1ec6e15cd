#include "window/NSToolbarTokaSegment.h"

#include "canvas/KuvaMittaKangas.h"
#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"
#include "window/KuvaIkkuna.h"

NSToolbarTokaSegment::NSToolbarTokaSegment(QWidget* parent)
    : ToolbarSegmentPair({TallennaValintaLM(), Kielimoduli::kMenuTallennaNimella()},
                         {PoistaValintaLM(), Kielimoduli::kMenuPoistaValinta()}, parent)
{
}

void NSToolbarTokaSegment::Event_Action(int segment)
{
    KuvaIkkuna* w = frontImageWindow();
    if (!w || !w->KuvaMittaKangas1) return;
    KuvaMittaKangas* k = w->KuvaMittaKangas1;
    if (k->Kuva().isNull()) return;
    if (segment == 0) {
        if (!k->hasSavableCrop()) return;
        k->TeeRajattuKuva();
        k->ExportRajattuCGImageKuva();
    } else if (segment == 1) {
        k->EditoiRajausta = false;
        k->NollaaRajauspisteet();
        k->teravoitetaanKuva = true;
        k->Invalidate();
    }
}
