<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fi_FI" sourcelanguage="en">
<context>
    <name></name>
    <message id="Kielimoduli.kMenuTyokalut">
        <source>Tools</source>
        <extracomment>Tools menu title</extracomment>
        <translation>Työkalut</translation>
    </message>
    <message id="Kielimoduli.kMenuAvaa">
        <source>Open</source>
        <extracomment>File &gt; Open item; title of the Open dialog; tooltip of the toolbar's Open segment</extracomment>
        <translation>Avaa</translation>
    </message>
    <message id="Kielimoduli.kMenuPyoritaOikealle">
        <source>Rotate Right</source>
        <extracomment>Tools item</extracomment>
        <translation>Kierrä oikealle</translation>
    </message>
    <message id="Kielimoduli.kMenuPyoritaVasemmalle">
        <source>Rotate Left</source>
        <extracomment>Tools item</extracomment>
        <translation>Kierrä vasemmalle</translation>
    </message>
    <message id="Kielimoduli.kMenuPystypeilikuva">
        <source>Flip Vertical</source>
        <extracomment>Tools item</extracomment>
        <translation>Käännä pystysuunnassa</translation>
    </message>
    <message id="Kielimoduli.kMenuVaakapeilikuva">
        <source>Flip Horizontal</source>
        <extracomment>Tools item</extracomment>
        <translation>Käännä vaakasuunnassa</translation>
    </message>
    <message id="Kielimoduli.kMenuKopioi">
        <source>Copy</source>
        <extracomment>Edit &gt; Copy; start of the text of the copy item in the context menu of the information window's summary strip</extracomment>
        <translation>Kopioi</translation>
    </message>
    <message id="Kielimoduli.kMenuLeikkaa">
        <source>Cut</source>
        <extracomment>Edit item</extracomment>
        <translation>Leikkaa</translation>
    </message>
    <message id="Kielimoduli.kMenuMuokkaa">
        <source>Edit</source>
        <extracomment>Edit menu title</extracomment>
        <translation>Muokkaa</translation>
    </message>
    <message id="Kielimoduli.kMenuPeru">
        <source>Undo</source>
        <extracomment>Edit item</extracomment>
        <translation>Kumoa</translation>
    </message>
    <message id="Kielimoduli.kMenuSijoita">
        <source>Paste</source>
        <extracomment>Edit item</extracomment>
        <translation>Liitä</translation>
    </message>
    <message id="Kielimoduli.kMenuValitseKaikki">
        <source>Select All</source>
        <extracomment>Edit item</extracomment>
        <translation>Valitse kaikki</translation>
    </message>
    <message id="Kielimoduli.kMenuTallennaNimella">
        <source>Save Selection As...</source>
        <extracomment>File item; tooltip of the toolbar's save segment</extracomment>
        <translation>Tallenna valinta nimellä...</translation>
    </message>
    <message id="Kielimoduli.kMenuSulje">
        <source>Close</source>
        <extracomment>File &gt; Close; caption of the licence window's button</extracomment>
        <translation>Sulje</translation>
    </message>
    <message id="Kielimoduli.kMenuUusi">
        <source>New</source>
        <extracomment>File &gt; New; tooltip of the toolbar's New segment</extracomment>
        <translation>Uusi</translation>
    </message>
    <message id="Kielimoduli.kMenuLopetaOhjelma">
        <source>Quit</source>
        <extracomment>The Quit item</extracomment>
        <translation>Lopeta</translation>
    </message>
    <message id="Kielimoduli.kMenuArkisto">
        <source>File</source>
        <extracomment>File menu title</extracomment>
        <translation>Tiedosto</translation>
    </message>
    <message id="Kielimoduli.kMenuTallenna">
        <source>Save</source>
        <extracomment>File &gt; Save; title and prompt of the crop-save dialogs</extracomment>
        <translation>Tallenna</translation>
    </message>
    <message id="Kielimoduli.kMenuNayta">
        <source>View</source>
        <extracomment>View menu title</extracomment>
        <translation>Näytä</translation>
    </message>
    <message id="Kielimoduli.kMenuIkkuna">
        <source>Window</source>
        <extracomment>Window menu title</extracomment>
        <translation>Ikkuna</translation>
    </message>
    <message id="Kielimoduli.kMenuPienenna">
        <source>Minimize</source>
        <extracomment>Window item</extracomment>
        <translation>Pienennä</translation>
    </message>
    <message id="Kielimoduli.kMenuZoomaa">
        <source>Zoom</source>
        <extracomment>Window item</extracomment>
        <translation>Zoomaa</translation>
    </message>
    <message id="Kielimoduli.kMenuTuoKaikkiEteen">
        <source>Bring All to Front</source>
        <extracomment>Window item</extracomment>
        <translation>Tuo kaikki eteen</translation>
    </message>
    <message id="Kielimoduli.kMenuOhje">
        <source>Help</source>
        <extracomment>Help menu title</extracomment>
        <translation>Ohje</translation>
    </message>
    <message id="Kielimoduli.kMenuPoista">
        <source>Delete</source>
        <extracomment>Edit item</extracomment>
        <translation>Poista</translation>
    </message>
    <message id="Kielimoduli.kTitleKuva">
        <source>PIcture</source>
        <extracomment>Title of an image window that holds no picture, set again when a picture is opened</extracomment>
        <translation>Kuva</translation>
    </message>
    <message id="Kielimoduli.kMenuResoluutio">
        <source>Image Resolution</source>
        <extracomment>View submenu title; label of the custom-resolution dialog, where a colon follows it</extracomment>
        <translation>Kuvan resoluutio</translation>
    </message>
    <message id="Kielimoduli.kMenuMuu">
        <source>Other...</source>
        <extracomment>The resolution submenu's item for a typed value</extracomment>
        <translation>Muu...</translation>
    </message>
    <message id="Kielimoduli.kButtonCaptionOK">
        <source>OK</source>
        <extracomment>Button of the custom-resolution dialog</extracomment>
        <translation>OK</translation>
    </message>
    <message id="Kielimoduli.kButtonCaptionCancel">
        <source>Cancel</source>
        <extracomment>Button of the custom-resolution dialog</extracomment>
        <translation>Peruuta</translation>
    </message>
    <message id="Kielimoduli.kMenuKokoNaytto">
        <source>Enter Full Screen</source>
        <extracomment>View item and its text outside full screen</extracomment>
        <translation>Siirry koko näyttöön</translation>
    </message>
    <message id="Kielimoduli.kMenuKokoNayttoPois">
        <source>Exit Full Screen</source>
        <extracomment>View item's text in full screen</extracomment>
        <translation>Poistu koko näytöstä</translation>
    </message>
    <message id="Kielimoduli.kTekstiVedaJaTiputa">
        <source>Drag and Drop</source>
        <extracomment>Hint drawn on an empty canvas</extracomment>
        <translation>Vedä ja pudota</translation>
    </message>
    <message id="Kielimoduli.kMenuPoistaValinta">
        <source>Deselect</source>
        <extracomment>Tools item; tooltip of the toolbar's deselect segment</extracomment>
        <translation>Poista valinta</translation>
    </message>
    <message id="Kielimoduli.kMenuKatkeSuurennuslasi">
        <source>Hide Magnifier</source>
        <extracomment>The magnifier item's text while a magnifier is open</extracomment>
        <translation>Piilota suurennuslasi</translation>
    </message>
    <message id="Kielimoduli.kMenuNaytaSuurennuslasi">
        <source>Show Magnifier</source>
        <extracomment>Tools item and its text while no magnifier is open; tooltip of the toolbar's magnifier segment</extracomment>
        <translation>Näytä suurennuslasi</translation>
    </message>
    <message id="Kielimoduli.kMenuPalautaOletukset">
        <source>Reset to default</source>
        <extracomment>In brackets after the text of Show Magnifier in the magnifier item while Shift is held and the window has no magnifier</extracomment>
        <translation>Palauta oletukset</translation>
    </message>
    <message id="Kielimoduli.kMenuTietojaOhjelmasta">
        <source>About Pikselora</source>
        <extracomment>The About item; title of the About window</extracomment>
        <translation>Tietoja Pikselorasta</translation>
    </message>
    <message id="Kielimoduli.kTekstiNimeton">
        <source>Untitled</source>
        <extracomment>Base of the suggested file name in the crop-save dialogs</extracomment>
        <translation>Nimetön</translation>
    </message>
    <message id="Kielimoduli.kRGBvarimalli">
        <source>RGB</source>
        <extracomment>Hint drawn on an empty canvas</extracomment>
        <translation>RGB</translation>
    </message>
    <message id="Kielimoduli.kMustaValkoVarimalli">
        <source>B&amp;W</source>
        <extracomment>Hint drawn on an empty canvas</extracomment>
        <translation>M/V</translation>
    </message>
    <message id="Kielimoduli.kMenuPalajastaFinderissa">
        <source>Reveal in Finder</source>
        <extracomment>File item</extracomment>
        <translation>Näytä tiedostonhallinnassa</translation>
    </message>
    <message id="Kielimoduli.kKarttaKartta">
        <source>Map</source>
        <extracomment>Map type of the information window's map panel: title of a segment of its map-type control and text of an item of its context menu</extracomment>
        <translation>Kartta</translation>
    </message>
    <message id="Kielimoduli.kKarttaSatelliitti">
        <source>Satellite</source>
        <extracomment>Map type, as Map</extracomment>
        <translation>Satelliitti</translation>
    </message>
    <message id="Kielimoduli.kKarttaHybridi">
        <source>Hybrid</source>
        <extracomment>Map type, as Map</extracomment>
        <translation>Hybridi</translation>
    </message>
    <message id="Kielimoduli.kMenuUseMask">
        <source>Use mask</source>
        <extracomment>View item</extracomment>
        <translation>Käytä maskia</translation>
    </message>
    <message id="Kielimoduli.kVirheTiedostonKirjoitus">
        <source>Failed to write the file.</source>
        <extracomment>Message box of a failed crop save</extracomment>
        <translation>Tiedoston kirjoittaminen epäonnistui.</translation>
    </message>
    <message id="Kielimoduli.kVirheTiffinKirjoitus">
        <source>Failed to write tiff file %1</source>
        <extracomment>Message box of a failed TIFF crop save; %1 is the file&apos;s name</extracomment>
        <translation>TIFF-tiedoston %1 kirjoittaminen epäonnistui</translation>
    </message>
    <message id="Kielimoduli.kVirheVariprofiili">
        <source>The source&apos;s colour profile is not an ICC profile and cannot be embedded.</source>
        <extracomment>Detail of a failed TIFF crop save</extracomment>
        <translation>Lähdekuvan väriprofiili ei ole ICC-profiili, eikä sitä voi liittää tiedostoon.</translation>
    </message>
    <message id="Kielimoduli.kVirheEiRajausta">
        <source>There is no crop to write.</source>
        <extracomment>Detail of a failed crop save</extracomment>
        <translation>Kirjoitettavaa rajausta ei ole.</translation>
    </message>
    <message id="Kielimoduli.kVirheEiHarmaaksi">
        <source>The crop could not be made grey.</source>
        <extracomment>Detail of a failed greyscale crop save</extracomment>
        <translation>Rajausta ei voitu muuttaa harmaasävyiseksi.</translation>
    </message>
    <message id="Kielimoduli.kVirheTuntematonMuoto">
        <source>Unknown file format.</source>
        <extracomment>Detail of a failed crop save</extracomment>
        <translation>Tuntematon tiedostomuoto.</translation>
    </message>
    <message id="Kielimoduli.kVirheEiPikselia">
        <source>The selection holds no whole picture pixel.</source>
        <extracomment>Detail of a failed crop save</extracomment>
        <translation>Valinnassa ei ole yhtään kokonaista kuvapikseliä.</translation>
    </message>
    <message id="Kielimoduli.kVirheLiianSuuri">
        <source>The selection is too large to be made.</source>
        <extracomment>Detail of a failed crop save: the crop picture would not fit in memory</extracomment>
        <translation>Valinta on liian suuri tehtäväksi.</translation>
    </message>
    <message id="Kielimoduli.kVirheMuotoEiKirjoitettavissa">
        <source>%1 files cannot be written here. Save the crop with &quot;%2&quot; instead, as a %3 file.</source>
        <extracomment>Detail of a failed save in the source&apos;s format: %1 is the format (&quot;PSD&quot;), %2 the Save Selection As command, %3 the format that command writes (&quot;JPEG&quot;)</extracomment>
        <translation>%1-tiedostoja ei voi kirjoittaa. Tallenna rajaus sen sijaan komennolla ”%2”, jolloin siitä tulee %3-tiedosto.</translation>
    </message>
    <message id="Kielimoduli.kVirheKuvaEiMahdu">
        <source>The whole picture does not fit in the memory available now.</source>
        <extracomment>A command that needs every pixel cannot run: the picture is shown reduced and its whole decode does not fit in memory</extracomment>
        <translation>Koko kuva ei mahdu nyt käytettävissä olevaan muistiin.</translation>
    </message>
    <message id="Kielimoduli.kVirheKuvaEiMahduSelitys">
        <source>The window shows the picture reduced; this command needs every pixel of it. Close other pictures and try again.</source>
        <extracomment>Detail under kVirheKuvaEiMahdu</extracomment>
        <translation>Ikkuna näyttää kuvan pienennettynä, mutta tämä komento tarvitsee sen jokaisen pikselin. Sulje muita kuvia ja yritä uudelleen.</translation>
    </message>
    <message id="CustomizableToolbar.customize">
        <source>Customize Toolbar…</source>
        <extracomment>Item of the toolbar&apos;s context menu</extracomment>
        <translation>Muokkaa työkalupalkkia…</translation>
    </message>
    <message id="CustomizableToolbar.title">
        <source>Customize Toolbar</source>
        <extracomment>Title of the toolbar customisation dialog</extracomment>
        <translation>Muokkaa työkalupalkkia</translation>
    </message>
    <message id="CustomizableToolbar.add">
        <source>Add</source>
        <extracomment>Toolbar customisation: puts the chosen item on the toolbar</extracomment>
        <translation>Lisää</translation>
    </message>
    <message id="CustomizableToolbar.remove">
        <source>Remove</source>
        <extracomment>Toolbar customisation: takes the chosen item off the toolbar</extracomment>
        <translation>Poista</translation>
    </message>
    <message id="CustomizableToolbar.moveUp">
        <source>Move Up</source>
        <extracomment>Toolbar customisation: moves the chosen item one place earlier</extracomment>
        <translation>Siirrä ylös</translation>
    </message>
    <message id="CustomizableToolbar.moveDown">
        <source>Move Down</source>
        <extracomment>Toolbar customisation: moves the chosen item one place later</extracomment>
        <translation>Siirrä alas</translation>
    </message>
    <message id="CustomizableToolbar.defaultSet">
        <source>Default Set</source>
        <extracomment>Toolbar customisation: restores the default arrangement</extracomment>
        <translation>Oletusjoukko</translation>
    </message>
    <message id="CustomizableToolbar.items">
        <source>Items</source>
        <extracomment>Toolbar customisation: heading of the list of items that can be added</extracomment>
        <translation>Kohteet</translation>
    </message>
    <message id="CustomizableToolbar.toolbar">
        <source>Toolbar</source>
        <extracomment>Toolbar customisation: heading of the toolbar&apos;s arrangement</extracomment>
        <translation>Työkalupalkki</translation>
    </message>
    <message id="CustomizableToolbar.separator">
        <source>Separator</source>
        <extracomment>Toolbar customisation: the separator item</extracomment>
        <translation>Erotin</translation>
    </message>
</context>
</TS>
