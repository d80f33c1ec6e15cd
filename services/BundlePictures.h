#pragma once

#include <QImage>

// The application's own pictures, each loaded from the resources under its own name the first time it
// is asked for and then handed out from its cache slot for the rest of the run. A picture that the
// resources lack is not kept: the accessor returns a null QImage and asks again on its next call.
QImage AboutIkoni();
QImage TiputaKuvaV2();
QImage UusiDokumenttiLM();
QImage AvaaKansioLM();
QImage TallennaValintaLM();
QImage PoistaValintaLM();
QImage SuurennusLM();
QImage Info1LM();

// Empties all eight cache slots.
void resetBundlePictureCachesForTests();
