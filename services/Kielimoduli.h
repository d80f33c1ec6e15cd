#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The localisable texts of the user interface. Each constant is looked up by the key "Kielimoduli."
// followed by its name, in the given language ("" is the user's own), with its English default.
// Nothing is cached: every read is one lookup.
class Kielimoduli {
public:
    static QString kMenuTyokalut(const QString& language = QString());
    static QString kMenuAvaa(const QString& language = QString());
    static QString kMenuPyoritaOikealle(const QString& language = QString());
    static QString kMenuPyoritaVasemmalle(const QString& language = QString());
    static QString kMenuPystypeilikuva(const QString& language = QString());
    static QString kMenuVaakapeilikuva(const QString& language = QString());
    static QString kMenuKopioi(const QString& language = QString());
    static QString kMenuLeikkaa(const QString& language = QString());
    static QString kMenuMuokkaa(const QString& language = QString());
    static QString kMenuPeru(const QString& language = QString());
    static QString kMenuSijoita(const QString& language = QString());
    static QString kMenuValitseKaikki(const QString& language = QString());
    static QString kMenuTallennaNimella(const QString& language = QString());
    static QString kMenuSulje(const QString& language = QString());
    static QString kMenuUusi(const QString& language = QString());
    static QString kMenuLopetaOhjelma(const QString& language = QString());
    static QString kMenuArkisto(const QString& language = QString());
    static QString kMenuTallenna(const QString& language = QString());
    static QString kMenuNayta(const QString& language = QString());
    static QString kMenuIkkuna(const QString& language = QString());
    static QString kMenuPienenna(const QString& language = QString());
    static QString kMenuZoomaa(const QString& language = QString());
    static QString kMenuTuoKaikkiEteen(const QString& language = QString());
    static QString kMenuOhje(const QString& language = QString());
    static QString kMenuPoista(const QString& language = QString());
    static QString kTitleKuva(const QString& language = QString());
    static QString kMenuResoluutio(const QString& language = QString());
    static QString kMenuMuu(const QString& language = QString());
    static QString kButtonCaptionOK(const QString& language = QString());
    static QString kButtonCaptionCancel(const QString& language = QString());
    static QString kMenuKokoNaytto(const QString& language = QString());
    static QString kMenuKokoNayttoPois(const QString& language = QString());
    static QString kTekstiVedaJaTiputa(const QString& language = QString());
    static QString kMenuPoistaValinta(const QString& language = QString());
    static QString kMenuKatkeSuurennuslasi(const QString& language = QString());
    static QString kMenuNaytaSuurennuslasi(const QString& language = QString());
    static QString kMenuPalautaOletukset(const QString& language = QString());
    static QString kMenuTietojaOhjelmasta(const QString& language = QString());
    static QString kTekstiNimeton(const QString& language = QString());
    static QString kRGBvarimalli(const QString& language = QString());
    static QString kMustaValkoVarimalli(const QString& language = QString());
    static QString kMenuPalajastaFinderissa(const QString& language = QString());
    static QString kKarttaKartta(const QString& language = QString());
    static QString kKarttaSatelliitti(const QString& language = QString());
    static QString kKarttaHybridi(const QString& language = QString());
    static QString kMenuUseMask(const QString& language = QString());
    // Failed saves: the message box's text, and the crop export's own words under it.
    static QString kVirheTiedostonKirjoitus(const QString& language = QString());
    // "%1" stands for the file's name.
    static QString kVirheTiffinKirjoitus(const QString& language = QString());
    static QString kVirheVariprofiili(const QString& language = QString());
    static QString kVirheEiRajausta(const QString& language = QString());
    static QString kVirheEiHarmaaksi(const QString& language = QString());
    static QString kVirheTuntematonMuoto(const QString& language = QString());
    static QString kVirheEiPikselia(const QString& language = QString());
    static QString kVirheLiianSuuri(const QString& language = QString());
    // The source's format cannot be written: "%1" its name ("PSD"), "%2" the Save Selection As
    // command, "%3" the format that command writes for this source ("JPEG").
    static QString kVirheMuotoEiKirjoitettavissa(const QString& language = QString());

    // Every constant as (name, English default), in the module's order.
    static const std::vector<std::pair<QString, QString>>& all();
    // The text of a constant by name ("" for an unknown name).
    static QString byName(const QString& name, const QString& language = QString());
};
