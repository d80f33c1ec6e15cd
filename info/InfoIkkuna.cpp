/*
 * Builds the information window: the metadata list, the summary strip above it, two one-second
 * timers and a splitter kept out of sight, then restores the list's column widths and creates the
 * geocoder when the platform offers one. TuoTiedot collects flat items through a
 * MetadataFlattener, from the image document's dictionaries when the document holds the same file
 * and otherwise by reading the file. EfixitTauluun turns those items into list rows and sends
 * known keys to the strip's setters. Timer1 polls the geocode handler for the place name, and
 * Timer2 embeds the map with the list moved under it. Closing runs once and stores the place, the
 * size and the column widths.
 */
#include "info/InfoIkkuna.h"

#include "document/ImageDocument.h"
#include "info/CCkartta.h"
#include "info/ColumnWidths.h"
#include "info/EfixTietoKangasLuokka.h"
#include "info/MetadataFlattener.h"
#include "info/MyCLGeocodeCompletionHandlerMBS.h"
#include "info/TermiModule.h"
#include "platform/location/Geocoder.h"
#include "platform/shell/EdgeLocks.h"
#include "platform/shell/PointerButtons.h"
#include "platform/shell/Splitter.h"
#include "platform/shell/SystemFonts.h"
#include "services/MainMenuBar.h"
#include "services/Settings.h"
#include "services/SharedState.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kDesignWidth = 600;
constexpr int kDesignHeight = 600;
constexpr int kStripHeight = 70;
// The list starts one point above the strip's 70-point bottom, so the strip covers the list's top
// row of pixels.
constexpr int kListTop = 69;
// The list's top once the map is embedded; AvaaKartta then derives its height from the map's size.
constexpr int kListTopUnderMap = 381;
constexpr int kSplitterHeight = 12;
// Column widths of 90 and 180, with a star for the third, which takes what the other two leave
// (330 in the 600-wide design).
const QString kDefaultColumnWidths = QStringLiteral("90,180,*");

} // namespace

InfoIkkuna::InfoIkkuna(QWidget* parent) : platform::Window(parent)
{
    // Layout: the menu bar, the window's settings, then the controls in their design order.
    setSharedMenuBar(MainMenuBar::instance());
    setWindowTitle(QStringLiteral("Info"));
    // Adds the minimise, maximise and close buttons and removes the full-screen button.
    setWindowFlags((windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) & ~Qt::WindowFullscreenButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setContentSize(kDesignWidth, kDesignHeight);

    auto* content = new QWidget(this);
    content->resize(kDesignWidth, kDesignHeight);
    setCentralWidget(content);
    // Every control below is registered with locks_ together with the edges it keeps as the
    // content area changes size.
    locks_ = new platform::EdgeLocks(content);

    Listbox1_ = new QTreeWidget(content);
    Listbox1_->setObjectName(QStringLiteral("Listbox1"));
    // The list fills the design area from kListTop down: 600 - 69 = 531 points high.
    Listbox1_->setGeometry(0, kListTop, kDesignWidth, kDesignHeight - kListTop);
    Listbox1_->setColumnCount(3);
    Listbox1_->setRootIsDecorated(false);
    Listbox1_->setItemsExpandable(false);
    Listbox1_->setUniformRowHeights(false);
    Listbox1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Listbox1_->setDragEnabled(false);
    Listbox1_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no horizontal scroll bar the columns must fit the width; a star in the last column lets
    // the header stretch that column to fit.
    Listbox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Listbox1_->setFont(platform::SystemFonts::smallSystem());
    Listbox1_->setAttribute(Qt::WA_MacShowFocusRect, false);
    Listbox1_->header()->setSectionsMovable(false);
    Listbox1_->header()->setSectionResizeMode(QHeaderView::Interactive);
    Listbox1_->setContextMenuPolicy(Qt::NoContextMenu);
    locks_->lock(Listbox1_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    Canvas1_ = new EfixTietoKangasLuokka(content);
    Canvas1_->setObjectName(QStringLiteral("Canvas1"));
    Canvas1_->setGeometry(0, 0, kDesignWidth, kStripHeight);
    locks_->lock(Canvas1_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    // Both timers start here, so each first fires about a second after construction; each handler
    // stops its own timer.
    Timer1_ = new QTimer(this);
    Timer1_->setInterval(1000);
    connect(Timer1_, &QTimer::timeout, this, &InfoIkkuna::Timer1_Action);
    Timer1_->start();
    Timer2_ = new QTimer(this);
    Timer2_->setInterval(1000);
    connect(Timer2_, &QTimer::timeout, this, &InfoIkkuna::Timer2_Action);
    Timer2_->start();

    // Outside the visible area until the map is embedded.
    imSplitter1_ = new platform::Splitter(content);
    imSplitter1_->setObjectName(QStringLiteral("imSplitter1"));
    imSplitter1_->setGeometry(-36, -55, kDesignWidth, 8);
    imSplitter1_->setDockZone(40);
    imSplitter1_->setMinimumBefore(70);
    imSplitter1_->setMinimumAfter(0);
    imSplitter1_->setBarColour(Qt::black);
    locks_->lock(imSplitter1_, Qt::LeftEdge | Qt::TopEdge);

    // Order matters: Listbox1_Open resolves the widths against the list's current 600-point width,
    // and Event_Open sets KokonaanAvattu_ last, so no move or resize during construction stores
    // geometry.
    Listbox1_Open();
    Event_Open();
}

InfoIkkuna::~InfoIkkuna() = default;

void InfoIkkuna::Listbox1_Open()
{
    Listbox1_->setHeaderLabels({QStringLiteral("Tag Group"), QStringLiteral("Tag Name"), QStringLiteral("Value")});
    SharedState* app = SharedState::current();
    const QString stored = app ? app->InfoListanPalstaleveydet : QString();
    // An empty stored text falls back to the default; parse returns three entries, one for each
    // column.
    const QVector<int> entries = ColumnWidths::parse(stored.isEmpty() ? kDefaultColumnWidths : stored, 3);
    // A star in the last column is the width the others leave, also as the window is resized.
    const bool lastIsStar = entries.last() == ColumnWidths::kStar;
    const QVector<int> widths = ColumnWidths::resolve(entries, Listbox1_->width());
    Listbox1_->header()->setStretchLastSection(lastIsStar);
    for (int i = 0; i < widths.size(); ++i) {
        // A star column is left to stretchLastSection, so it keeps filling the width whenever the
        // window is resized.
        if (lastIsStar && i == widths.size() - 1) break;
        Listbox1_->header()->resizeSection(i, widths.at(i));
    }
}

void InfoIkkuna::Listbox1_Close()
{
    // Nothing is stored when there is no shared state; a stretched last column is written back as
    // a star.
    if (SharedState* app = SharedState::current()) app->InfoListanPalstaleveydet = columnWidthText();
}

QString InfoIkkuna::columnWidthText() const
{
    QVector<int> widths;
    for (int i = 0; i < Listbox1_->columnCount(); ++i) widths << Listbox1_->header()->sectionSize(i);
    return ColumnWidths::text(widths, Listbox1_->header()->stretchLastSection());
}

void InfoIkkuna::Event_Open()
{
    // Without geocoding, g_ and c_ stay null: EfixitTauluun asks for no place name, and Timer1
    // stops at its first tick.
    if (platform::Geocoder::available()) {
        g_ = std::make_unique<platform::Geocoder>();
        c_ = std::make_unique<MyCLGeocodeCompletionHandlerMBS>();
    }
    // With this set, Timer2's first tick embeds the map whether or not the image has a position.
    AvaaKarttaJokaTapauksessa_ = true;
    KokonaanAvattu_ = true;
}

void InfoIkkuna::closing()
{
    // The storing below runs once, however many times closing is reached.
    if (closedOnce_) return;
    closedOnce_ = true;
    Event_Close();
    Listbox1_Close();
}

void InfoIkkuna::storePlace() const
{
    // The content area's position is stored, not the frame's.
    Settings::setWholeNumber(Settings::Key::Ili_top, contentTop());
    Settings::setWholeNumber(Settings::Key::Ili_left, contentLeft());
}

void InfoIkkuna::storeSize() const
{
    Settings::setWholeNumber(Settings::Key::Ili_lev, contentWidth());
    Settings::setWholeNumber(Settings::Key::Ili_kor, contentHeight());
}

void InfoIkkuna::Event_Close()
{
    storePlace();
    storeSize();
}

void InfoIkkuna::Event_Moved()
{
    // Geometry is stored only after Event_Open and only while a button is down, so only a drag by
    // the user is saved; placing the window from code saves nothing.
    if (!KokonaanAvattu_ || !mouseButtonDown()) return;
    storePlace();
}

void InfoIkkuna::Event_Resized()
{
    if (!KokonaanAvattu_ || !mouseButtonDown()) return;
    storeSize();
}

bool InfoIkkuna::mouseButtonDown()
{
    return platform::PointerButtons::anyDown();
}

QList<platform::PropertyDictionaryPtr> InfoIkkuna::documentImages(const QString& file) const
{
    // KohdeIkkuna_ is a QPointer, so a destroyed image window also ends here. The paths are
    // compared as QFileInfo objects rather than as strings.
    if (!KohdeIkkuna_ || !document_) return {};
    const SourceFacts& facts = document_->facts();
    if (facts.sourcePath.isEmpty() || QFileInfo(facts.sourcePath) != QFileInfo(file)) return {};
    return facts.allImageProperties;
}

void InfoIkkuna::setKohde(platform::Window* window, ImageDocument* document)
{
    // Drops every connection from the previous document to this window, so its picture changes no
    // longer close it.
    if (document_) disconnect(document_, nullptr, this, nullptr);
    KohdeIkkuna_ = window;
    document_ = document;
    if (document_) connect(document_, &ImageDocument::pictureChanged, this, &InfoIkkuna::documentPictureChanged);
}

void InfoIkkuna::documentPictureChanged()
{
    // A turn keeps the source; another file opened in the image window (or its failure) does not.
    if (!document_ || isClosed() || document_->facts().sourcePath == listedFile_) return;
    close();
}

void InfoIkkuna::TuoTiedot(const QString& file)
{
    // Set before reading, even when empty; documentPictureChanged compares the document's source
    // with it.
    listedFile_ = file;
    MetadataFlattener flattener;
    // For an empty file nothing is collected, but the list is still filled from the items already
    // held, such as those given through setEfixTiedot.
    if (!file.isEmpty()) {
        // The document read the dictionaries when it decoded the picture; the file is read again
        // only when no document of this file holds them.
        const QList<platform::PropertyDictionaryPtr> images = documentImages(file);
        if (!images.isEmpty()) flattener.TuoKuvat(images);
        else flattener.TuoTiedot(file);
    }
    // Appended, not replaced: items from earlier calls stay in EfixTiedot_.
    EfixTiedot_ += flattener.EfixTiedot;
    // A read that finds no image keeps the previous dictionary.
    if (flattener.TietovarastoImage) TietovarastoImage_ = flattener.TietovarastoImage;
    // Only a non-empty warning reaches the strip, so a later clean read does not clear an earlier
    // warning.
    if (!flattener.TypeMismatchExceptionVaroitus.isEmpty())
        Canvas1_->setTypeMismatchExceptionVaroitus(flattener.TypeMismatchExceptionVaroitus);
    EfixitTauluun();
}

void InfoIkkuna::EfixitTauluun()
{
    QList<QTreeWidgetItem*> rows;
    rows.reserve(EfixTiedot_.size());
    EfixTietoKangasLuokka& strip = *Canvas1_;
    for (const EfixLuokka& item : EfixTiedot_) {
        const QString key = item.Key.toString();
        // A byte-array value gets no row, but its key still goes through the matching below.
        if (item.Value.type() != QVariant::ByteArray) {
            auto* row = new QTreeWidgetItem(QStringList{item.IsanNimi, TermiModule::PalautaLuettavaKeyNimi(key),
                                     TermiModule::ArvonSelitykset(key, item.PalautaArvo())});
            // Column 1, the readable tag name, is right-aligned.
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            rows << row;
        }

        // Keys must match exactly; each setter repaints the strip only when its value changes.
        if (key == QLatin1String("FNumber")) strip.setFLuku(item.PalautaArvo());
        else if (key == QLatin1String("Model")) strip.setModel(item.PalautaArvo());
        else if (key == QLatin1String("Make")) strip.setValmistaja(item.PalautaArvo());
        else if (key == QLatin1String("LensModel")) strip.setLinssimalli(item.PalautaArvo());
        else if (key == QLatin1String("ExposureTime")) {
            // The result is split on "|" into whole seconds, numerator and denominator; for parts
            // "0", "1" and "250", the whole seconds keep the strip's earlier value and the
            // fraction becomes 1 over 250.
            const QStringList parts = TermiModule::Zplit(TermiModule::DesimaaliMurtoluvuksi(item.PalautaArvo()), QStringLiteral("|"));
            // A result that does not split into exactly three parts leaves the shutter speed
            // unchanged.
            if (parts.size() == 3) {
                QStringList speed = strip.SuljinNopeus();
                if (parts.at(0) != QLatin1String("0")) speed[0] = parts.at(0);
                speed[1] = parts.at(1);
                speed[2] = parts.at(2);
                strip.setSuljinNopeus(speed);
            }
        } else if (key == QLatin1String("FocalLength")) strip.setPolttoValiOikea(item.PalautaArvo());
        else if (key == QLatin1String("FocalLenIn35mmFilm")) strip.setPolttoValiSuhteutettu(item.PalautaArvo());
        else if (key == QLatin1String("ISOSpeedRatings")) strip.setHerkkyys(item.PalautaArvo());
        else if (key == QLatin1String("ColorModel")) strip.setVariMalli(item.PalautaArvo());
        else if (key == QLatin1String("ProfileName")) strip.setICCprofiili(item.PalautaArvo());
        else if (key == QLatin1String("Latitude")) {
            strip.setLatitude(item.PalautaArvo());
            Latti_ = item.PalautaArvo();
        } else if (key == QLatin1String("Longitude")) {
            strip.setLongitude(item.PalautaArvo());
            Longi_ = item.PalautaArvo();
        } else if (key == QLatin1String("LatitudeRef")) {
            strip.setLatitudeRef(item.PalautaArvo());
            LattiRef_ = item.PalautaArvo();
        } else if (key == QLatin1String("LongitudeRef")) {
            strip.setLongitudeRef(item.PalautaArvo());
            LongiRef_ = item.PalautaArvo();
        } else if (key == QLatin1String("ImgDirection")) {
            // The number itself, never its text read back: "46,5" in a Finnish list is 46.5.
            strip.setKompassisuunta(item.numericValue().value_or(0.0));
            strip.setKompassisuuntaLoytyi(true);
        } else if (key == QLatin1String("Software")) strip.setOhjelma(item.PalautaArvo());
        else if (key == QLatin1String("ExposureBiasValue")) strip.setExposureBiasValue(item.PalautaNumerinenArvo());
    }
    // All rows are added in a single call, after the loop.
    Listbox1_->addTopLevelItems(rows);

    // For Latitude "60.16985" with "N" and Longitude "24.93838" with "E", the address is
    // "60.16985N 24.93838E".
    if (!strip.Latitude().isEmpty() && !strip.Longitude().isEmpty() && g_ && c_) {
        const QString address = strip.Latitude() + strip.LatitudeRef() + QLatin1Char(' ') + strip.Longitude() + strip.LongitudeRef();
        MyCLGeocodeCompletionHandlerMBS* handler = c_.get();
        // The answer comes later on the event loop, and not at all once this window is gone.
        g_->geocodeAddressString(address, this, [handler](const platform::Placemarks& placemarks) { handler->Event_Completed(placemarks); });
        // Reads whatever the handler holds at this moment; the later answer is picked up by
        // Timer1_Action.
        strip.setPaikkatieto(c_->AnnaPaikkatieto());
    }

    strip.update();
    // Sorted by readable tag name once all rows are in.
    Listbox1_->sortItems(1, Qt::AscendingOrder);
}

void InfoIkkuna::Timer1_Action()
{
    // Without a handler no place name can arrive, so polling ends.
    if (!c_) {
        Timer1_->stop();
        return;
    }
    // Once the list is filled with neither coordinate present, there is no position to name. There
    // is no return here, so a place name already present is still copied below.
    if (Listbox1_->topLevelItemCount() > 0 && Canvas1_->Latitude().isEmpty() && Canvas1_->Longitude().isEmpty()) Timer1_->stop();
    if (!c_->Paikkatieto().isEmpty()) {
        Canvas1_->setPaikkatieto(c_->Paikkatieto());
        Canvas1_->update();
        Timer1_->stop();
    }
}

void InfoIkkuna::Timer2_Action()
{
    // AvaaKartta returns at once when AvaaKarttaJokaTapauksessa_ is false, and the timer still
    // stops after that call.
    if ((!Latti_.isEmpty() && !Longi_.isEmpty()) || AvaaKarttaJokaTapauksessa_) {
        AvaaKartta();
        Timer2_->stop();
    }
}

void InfoIkkuna::AvaaKartta()
{
    if (!AvaaKarttaJokaTapauksessa_) return;
    QWidget* content = centralWidget();
    // Starts from the geometry that locks_ records for the list, not from its current one.
    QRect list = locks_->intendedGeometry(Listbox1_);
    list.moveTop(kListTopUnderMap);
    locks_->setGeometry(Listbox1_, list);

    auto* k = new CCkartta(content);
    if (!Latti_.isEmpty() && !Longi_.isEmpty()) {
        // A southern or western reference becomes a leading minus: Latti "33.86" with "S" gives
        // "-33.86".
        const QString south = LattiRef_ == QLatin1String("S") ? QStringLiteral("-") : QString();
        const QString west = LongiRef_ == QLatin1String("W") ? QStringLiteral("-") : QString();
        k->setLatti(south + Latti_);
        k->setLongi(west + Longi_);
    }
    // The map keeps its own size here; its width is set after the list's height is derived from
    // its height.
    k->setGeometry(0, kListTop, k->width(), k->height());

    // The list runs from under the bar to the window's bottom edge; in a window too low for it the
    // list is 0 high rather than less.
    list.setHeight(content->height() - k->y() - k->height() - kSplitterHeight);
    locks_->setGeometry(Listbox1_, list);

    k->resize(content->width(), k->height());
    locks_->lock(k, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    k->setKohdeInfoIkkuna(this);
    k->show();
    kartta_ = k;

    // The bar's top is k->height() + 68, one point above the map's bottom edge at 69 +
    // k->height().
    locks_->setGeometry(imSplitter1_, QRect(0, k->height() + 68, content->width(), kSplitterHeight));
    locks_->lock(imSplitter1_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    imSplitter1_->addControl(k, true);
    imSplitter1_->addControl(Listbox1_, false);
    // Raised so that the bar is drawn above both the map and the list it divides.
    imSplitter1_->raise();
}

CCkartta* InfoIkkuna::kartta() const
{
    // Null both before AvaaKartta and after the panel has been destroyed, since kartta_ is a
    // QPointer.
    return kartta_.data();
}
