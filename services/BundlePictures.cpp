#include "services/BundlePictures.h"

#include "platform/shell/NamedPictures.h"

#include <QString>

#include <array>

// The pictures are resources of this floor's static library; Q_INIT_RESOURCE keeps their registration
// from being dropped by the linker. It declares the registration function in the enclosing namespace,
// so it is called from a function at global scope.
static void registerBundlePictures()
{
    Q_INIT_RESOURCE(resources);
}

namespace {
enum Slot { About, DropHint, NewDocument, OpenFolder, SaveSelection, Deselect, Magnifier, Info, SlotCount };

std::array<QImage, SlotCount>& pictureSlots()
{
    static std::array<QImage, SlotCount> pictures;
    return pictures;
}

QImage cached(Slot slot, const char* name)
{
    static const bool registered = [] {
        registerBundlePictures();
        return true;
    }();
    (void)registered;
    QImage& picture = pictureSlots()[slot];
    // Only a picture that was found is kept; a failing lookup leaves the slot as it was.
    if (picture.isNull()) picture = platform::NamedPictures::load(QLatin1String(name));
    return picture;
}
} // namespace

QImage AboutIkoni() { return cached(About, "AboutIkoni"); }
QImage TiputaKuvaV2() { return cached(DropHint, "TiputaKuvaV2"); }
QImage UusiDokumenttiLM() { return cached(NewDocument, "UusiDokumenttiLM"); }
QImage AvaaKansioLM() { return cached(OpenFolder, "AvaaKansioLM"); }
QImage TallennaValintaLM() { return cached(SaveSelection, "TallennaValintaLM"); }
QImage PoistaValintaLM() { return cached(Deselect, "PoistaValintaLM"); }
QImage SuurennusLM() { return cached(Magnifier, "SuurennusLM"); }
QImage Info1LM() { return cached(Info, "Info1LM"); }

void resetBundlePictureCachesForTests()
{
    for (QImage& picture : pictureSlots()) picture = QImage();
}
