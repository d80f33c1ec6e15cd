#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Every localisable text of the user interface, once: its constant's name and its English default,
// in the module's order. X(name, english) is expanded into the declarations, the definitions and
// the table below.
#define KIELIMODULI_TEXTS(X) \
    X(kMenuTyokalut, "Tools") \
    X(kMenuAvaa, "Open") \
    X(kMenuPyoritaOikealle, "Rotate Right") \
    X(kMenuPyoritaVasemmalle, "Rotate Left") \
    X(kMenuPystypeilikuva, "Flip Vertical") \
    X(kMenuVaakapeilikuva, "Flip Horizontal") \
    X(kMenuKopioi, "Copy") \
    X(kMenuLeikkaa, "Cut") \
    X(kMenuMuokkaa, "Edit") \
    X(kMenuPeru, "Undo") \
    X(kMenuSijoita, "Paste") \
    X(kMenuValitseKaikki, "Select All") \
    X(kMenuTallennaNimella, "Save Selection As...") \
    X(kMenuSulje, "Close") \
    X(kMenuUusi, "New") \
    X(kMenuLopetaOhjelma, "Quit") \
    X(kMenuArkisto, "File") \
    X(kMenuTallenna, "Save") \
    X(kMenuNayta, "View") \
    X(kMenuIkkuna, "Window") \
    X(kMenuPienenna, "Minimize") \
    X(kMenuZoomaa, "Zoom") \
    X(kMenuTuoKaikkiEteen, "Bring All to Front") \
    X(kMenuOhje, "Help") \
    X(kMenuPoista, "Delete") \
    X(kTitleKuva, "PIcture") \
    X(kMenuResoluutio, "Image Resolution") \
    X(kMenuMuu, "Other...") \
    X(kButtonCaptionOK, "OK") \
    X(kButtonCaptionCancel, "Cancel") \
    X(kMenuKokoNaytto, "Enter Full Screen") \
    X(kMenuKokoNayttoPois, "Exit Full Screen") \
    X(kTekstiVedaJaTiputa, "Drag and Drop") \
    X(kMenuPoistaValinta, "Deselect") \
    X(kMenuKatkeSuurennuslasi, "Hide Magnifier") \
    X(kMenuNaytaSuurennuslasi, "Show Magnifier") \
    X(kMenuPalautaOletukset, "Reset to default") \
    X(kMenuTietojaOhjelmasta, "About Pikselora") \
    X(kTekstiNimeton, "Untitled") \
    X(kRGBvarimalli, "RGB") \
    X(kMustaValkoVarimalli, "B&W") \
    X(kMenuPalajastaFinderissa, "Reveal in Finder") \
    X(kKarttaKartta, "Map") \
    X(kKarttaSatelliitti, "Satellite") \
    X(kKarttaHybridi, "Hybrid") \
    X(kMenuUseMask, "Use mask") \
    /* Failed saves: the message box's text, and the crop export's own words under it. */ \
    X(kVirheTiedostonKirjoitus, "Failed to write the file.") \
    /* "%1" stands for the file's name. */ \
    X(kVirheTiffinKirjoitus, "Failed to write tiff file %1") \
    X(kVirheVariprofiili, "The source's colour profile is not an ICC profile and cannot be embedded.") \
    X(kVirheEiRajausta, "There is no crop to write.") \
    X(kVirheEiHarmaaksi, "The crop could not be made grey.") \
    X(kVirheTuntematonMuoto, "Unknown file format.") \
    X(kVirheEiPikselia, "The selection holds no whole picture pixel.") \
    X(kVirheLiianSuuri, "The selection is too large to be made.") \
    /* The source's format cannot be written: "%1" its name ("PSD"), "%2" the Save Selection As \
       command, "%3" the format that command writes for this source ("JPEG"). */ \
    X(kVirheMuotoEiKirjoitettavissa, "%1 files cannot be written here. Save the crop with \"%2\" instead, as a %3 file.") \
    /* A command that needs every pixel of a picture whose whole decode does not fit in memory. */ \
    X(kVirheKuvaEiMahdu, "The whole picture does not fit in the memory available now.") \
    X(kVirheKuvaEiMahduSelitys, "The window shows the picture reduced; this command needs every pixel of it. Close other pictures and try again.")

// The localisable texts of the user interface. Each constant is looked up by the key "Kielimoduli."
// followed by its name, in the given language ("" is the user's own), with its English default.
// Nothing is cached: every read is one lookup.
class Kielimoduli {
public:
#define KIELIMODULI_DECLARE(name, english) static QString name(const QString& language = QString());
    KIELIMODULI_TEXTS(KIELIMODULI_DECLARE)
#undef KIELIMODULI_DECLARE

    // Every constant as (name, English default), in the module's order.
    static const std::vector<std::pair<QString, QString>>& all();
    // The text of a constant by name ("" for an unknown name).
    static QString byName(const QString& name, const QString& language = QString());
};
