#include "services/Kielimoduli.h"

#include "platform/base/Localization.h"

namespace {
QString text(const char* name, const char* englishDefault, const QString& language)
{
    return platform::Localization::lookup(QStringLiteral("Kielimoduli.") + QLatin1String(name),
                                          QString::fromUtf8(englishDefault), language);
}
} // namespace

QString Kielimoduli::kMenuTyokalut(const QString& language) { return text("kMenuTyokalut", "Tools", language); }
QString Kielimoduli::kMenuAvaa(const QString& language) { return text("kMenuAvaa", "Open", language); }
QString Kielimoduli::kMenuPyoritaOikealle(const QString& language) { return text("kMenuPyoritaOikealle", "Rotate Right", language); }
QString Kielimoduli::kMenuPyoritaVasemmalle(const QString& language) { return text("kMenuPyoritaVasemmalle", "Rotate Left", language); }
QString Kielimoduli::kMenuPystypeilikuva(const QString& language) { return text("kMenuPystypeilikuva", "Flip Vertical", language); }
QString Kielimoduli::kMenuVaakapeilikuva(const QString& language) { return text("kMenuVaakapeilikuva", "Flip Horizontal", language); }
QString Kielimoduli::kMenuKopioi(const QString& language) { return text("kMenuKopioi", "Copy", language); }
QString Kielimoduli::kMenuLeikkaa(const QString& language) { return text("kMenuLeikkaa", "Cut", language); }
QString Kielimoduli::kMenuMuokkaa(const QString& language) { return text("kMenuMuokkaa", "Edit", language); }
QString Kielimoduli::kMenuPeru(const QString& language) { return text("kMenuPeru", "Undo", language); }
QString Kielimoduli::kMenuSijoita(const QString& language) { return text("kMenuSijoita", "Paste", language); }
QString Kielimoduli::kMenuValitseKaikki(const QString& language) { return text("kMenuValitseKaikki", "Select All", language); }
QString Kielimoduli::kMenuTallennaNimella(const QString& language) { return text("kMenuTallennaNimella", "Save Selection As...", language); }
QString Kielimoduli::kMenuSulje(const QString& language) { return text("kMenuSulje", "Close", language); }
QString Kielimoduli::kMenuUusi(const QString& language) { return text("kMenuUusi", "New", language); }
QString Kielimoduli::kMenuLopetaOhjelma(const QString& language) { return text("kMenuLopetaOhjelma", "Quit", language); }
QString Kielimoduli::kMenuArkisto(const QString& language) { return text("kMenuArkisto", "File", language); }
QString Kielimoduli::kMenuTallenna(const QString& language) { return text("kMenuTallenna", "Save", language); }
QString Kielimoduli::kMenuNayta(const QString& language) { return text("kMenuNayta", "View", language); }
QString Kielimoduli::kMenuIkkuna(const QString& language) { return text("kMenuIkkuna", "Window", language); }
QString Kielimoduli::kMenuPienenna(const QString& language) { return text("kMenuPienenna", "Minimize", language); }
QString Kielimoduli::kMenuZoomaa(const QString& language) { return text("kMenuZoomaa", "Zoom", language); }
QString Kielimoduli::kMenuTuoKaikkiEteen(const QString& language) { return text("kMenuTuoKaikkiEteen", "Bring All to Front", language); }
QString Kielimoduli::kMenuOhje(const QString& language) { return text("kMenuOhje", "Help", language); }
QString Kielimoduli::kMenuPoista(const QString& language) { return text("kMenuPoista", "Delete", language); }
QString Kielimoduli::kTitleKuva(const QString& language) { return text("kTitleKuva", "PIcture", language); }
QString Kielimoduli::kMenuResoluutio(const QString& language) { return text("kMenuResoluutio", "Image Resolution", language); }
QString Kielimoduli::kMenuMuu(const QString& language) { return text("kMenuMuu", "Other...", language); }
QString Kielimoduli::kButtonCaptionOK(const QString& language) { return text("kButtonCaptionOK", "OK", language); }
QString Kielimoduli::kButtonCaptionCancel(const QString& language) { return text("kButtonCaptionCancel", "Cancel", language); }
QString Kielimoduli::kMenuKokoNaytto(const QString& language) { return text("kMenuKokoNaytto", "Enter Full Screen", language); }
QString Kielimoduli::kMenuKokoNayttoPois(const QString& language) { return text("kMenuKokoNayttoPois", "Exit Full Screen", language); }
QString Kielimoduli::kTekstiVedaJaTiputa(const QString& language) { return text("kTekstiVedaJaTiputa", "Drag and Drop", language); }
QString Kielimoduli::kMenuPoistaValinta(const QString& language) { return text("kMenuPoistaValinta", "Deselect", language); }
QString Kielimoduli::kMenuKatkeSuurennuslasi(const QString& language) { return text("kMenuKatkeSuurennuslasi", "Hide Magnifier", language); }
QString Kielimoduli::kMenuNaytaSuurennuslasi(const QString& language) { return text("kMenuNaytaSuurennuslasi", "Show Magnifier", language); }
QString Kielimoduli::kMenuPalautaOletukset(const QString& language) { return text("kMenuPalautaOletukset", "Reset to default", language); }
QString Kielimoduli::kMenuTietojaOhjelmasta(const QString& language) { return text("kMenuTietojaOhjelmasta", "About Pikselora", language); }
QString Kielimoduli::kTekstiNimeton(const QString& language) { return text("kTekstiNimeton", "Untitled", language); }
QString Kielimoduli::kRGBvarimalli(const QString& language) { return text("kRGBvarimalli", "RGB", language); }
QString Kielimoduli::kMustaValkoVarimalli(const QString& language) { return text("kMustaValkoVarimalli", "B&W", language); }
QString Kielimoduli::kMenuPalajastaFinderissa(const QString& language) { return text("kMenuPalajastaFinderissa", "Reveal in Finder", language); }
QString Kielimoduli::kKarttaKartta(const QString& language) { return text("kKarttaKartta", "Map", language); }
QString Kielimoduli::kKarttaSatelliitti(const QString& language) { return text("kKarttaSatelliitti", "Satellite", language); }
QString Kielimoduli::kKarttaHybridi(const QString& language) { return text("kKarttaHybridi", "Hybrid", language); }
QString Kielimoduli::kMenuUseMask(const QString& language) { return text("kMenuUseMask", "Use mask", language); }
QString Kielimoduli::kVirheTiedostonKirjoitus(const QString& language) { return text("kVirheTiedostonKirjoitus", "Failed to write the file.", language); }
QString Kielimoduli::kVirheTiffinKirjoitus(const QString& language) { return text("kVirheTiffinKirjoitus", "Failed to write tiff file %1", language); }
QString Kielimoduli::kVirheVariprofiili(const QString& language) { return text("kVirheVariprofiili", "The source's colour profile is not an ICC profile and cannot be embedded.", language); }
QString Kielimoduli::kVirheEiRajausta(const QString& language) { return text("kVirheEiRajausta", "There is no crop to write.", language); }
QString Kielimoduli::kVirheEiHarmaaksi(const QString& language) { return text("kVirheEiHarmaaksi", "The crop could not be made grey.", language); }
QString Kielimoduli::kVirheTuntematonMuoto(const QString& language) { return text("kVirheTuntematonMuoto", "Unknown file format.", language); }
QString Kielimoduli::kVirheEiPikselia(const QString& language) { return text("kVirheEiPikselia", "The selection holds no whole picture pixel.", language); }
QString Kielimoduli::kVirheLiianSuuri(const QString& language) { return text("kVirheLiianSuuri", "The selection is too large to be made.", language); }
QString Kielimoduli::kVirheMuotoEiKirjoitettavissa(const QString& language) { return text("kVirheMuotoEiKirjoitettavissa", "%1 files cannot be written here. Save the crop with \"%2\" instead, as a %3 file.", language); }

const std::vector<std::pair<QString, QString>>& Kielimoduli::all()
{
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("kMenuTyokalut"), QStringLiteral("Tools")},
        {QStringLiteral("kMenuAvaa"), QStringLiteral("Open")},
        {QStringLiteral("kMenuPyoritaOikealle"), QStringLiteral("Rotate Right")},
        {QStringLiteral("kMenuPyoritaVasemmalle"), QStringLiteral("Rotate Left")},
        {QStringLiteral("kMenuPystypeilikuva"), QStringLiteral("Flip Vertical")},
        {QStringLiteral("kMenuVaakapeilikuva"), QStringLiteral("Flip Horizontal")},
        {QStringLiteral("kMenuKopioi"), QStringLiteral("Copy")},
        {QStringLiteral("kMenuLeikkaa"), QStringLiteral("Cut")},
        {QStringLiteral("kMenuMuokkaa"), QStringLiteral("Edit")},
        {QStringLiteral("kMenuPeru"), QStringLiteral("Undo")},
        {QStringLiteral("kMenuSijoita"), QStringLiteral("Paste")},
        {QStringLiteral("kMenuValitseKaikki"), QStringLiteral("Select All")},
        {QStringLiteral("kMenuTallennaNimella"), QStringLiteral("Save Selection As...")},
        {QStringLiteral("kMenuSulje"), QStringLiteral("Close")},
        {QStringLiteral("kMenuUusi"), QStringLiteral("New")},
        {QStringLiteral("kMenuLopetaOhjelma"), QStringLiteral("Quit")},
        {QStringLiteral("kMenuArkisto"), QStringLiteral("File")},
        {QStringLiteral("kMenuTallenna"), QStringLiteral("Save")},
        {QStringLiteral("kMenuNayta"), QStringLiteral("View")},
        {QStringLiteral("kMenuIkkuna"), QStringLiteral("Window")},
        {QStringLiteral("kMenuPienenna"), QStringLiteral("Minimize")},
        {QStringLiteral("kMenuZoomaa"), QStringLiteral("Zoom")},
        {QStringLiteral("kMenuTuoKaikkiEteen"), QStringLiteral("Bring All to Front")},
        {QStringLiteral("kMenuOhje"), QStringLiteral("Help")},
        {QStringLiteral("kMenuPoista"), QStringLiteral("Delete")},
        {QStringLiteral("kTitleKuva"), QStringLiteral("PIcture")},
        {QStringLiteral("kMenuResoluutio"), QStringLiteral("Image Resolution")},
        {QStringLiteral("kMenuMuu"), QStringLiteral("Other...")},
        {QStringLiteral("kButtonCaptionOK"), QStringLiteral("OK")},
        {QStringLiteral("kButtonCaptionCancel"), QStringLiteral("Cancel")},
        {QStringLiteral("kMenuKokoNaytto"), QStringLiteral("Enter Full Screen")},
        {QStringLiteral("kMenuKokoNayttoPois"), QStringLiteral("Exit Full Screen")},
        {QStringLiteral("kTekstiVedaJaTiputa"), QStringLiteral("Drag and Drop")},
        {QStringLiteral("kMenuPoistaValinta"), QStringLiteral("Deselect")},
        {QStringLiteral("kMenuKatkeSuurennuslasi"), QStringLiteral("Hide Magnifier")},
        {QStringLiteral("kMenuNaytaSuurennuslasi"), QStringLiteral("Show Magnifier")},
        {QStringLiteral("kMenuPalautaOletukset"), QStringLiteral("Reset to default")},
        {QStringLiteral("kMenuTietojaOhjelmasta"), QStringLiteral("About Pikselora")},
        {QStringLiteral("kTekstiNimeton"), QStringLiteral("Untitled")},
        {QStringLiteral("kRGBvarimalli"), QStringLiteral("RGB")},
        {QStringLiteral("kMustaValkoVarimalli"), QStringLiteral("B&W")},
        {QStringLiteral("kMenuPalajastaFinderissa"), QStringLiteral("Reveal in Finder")},
        {QStringLiteral("kKarttaKartta"), QStringLiteral("Map")},
        {QStringLiteral("kKarttaSatelliitti"), QStringLiteral("Satellite")},
        {QStringLiteral("kKarttaHybridi"), QStringLiteral("Hybrid")},
        {QStringLiteral("kMenuUseMask"), QStringLiteral("Use mask")},
        {QStringLiteral("kVirheTiedostonKirjoitus"), QStringLiteral("Failed to write the file.")},
        {QStringLiteral("kVirheTiffinKirjoitus"), QStringLiteral("Failed to write tiff file %1")},
        {QStringLiteral("kVirheVariprofiili"), QStringLiteral("The source's colour profile is not an ICC profile and cannot be embedded.")},
        {QStringLiteral("kVirheEiRajausta"), QStringLiteral("There is no crop to write.")},
        {QStringLiteral("kVirheEiHarmaaksi"), QStringLiteral("The crop could not be made grey.")},
        {QStringLiteral("kVirheTuntematonMuoto"), QStringLiteral("Unknown file format.")},
        {QStringLiteral("kVirheEiPikselia"), QStringLiteral("The selection holds no whole picture pixel.")},
        {QStringLiteral("kVirheLiianSuuri"), QStringLiteral("The selection is too large to be made.")},
        {QStringLiteral("kVirheMuotoEiKirjoitettavissa"), QStringLiteral("%1 files cannot be written here. Save the crop with \"%2\" instead, as a %3 file.")},
    };
    return table;
}

QString Kielimoduli::byName(const QString& name, const QString& language)
{
    for (const auto& entry : all()) {
        if (entry.first == name) return text(entry.first.toLatin1().constData(), entry.second.toUtf8().constData(), language);
    }
    return QString();
}
