#pragma once

#include "info/EfixLuokka.h"
#include "platform/imaging/PropertyDictionary.h"
#include "platform/shell/Window.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CCkartta;
class ImageDocument;
class EfixTietoKangasLuokka;
class MyCLGeocodeCompletionHandlerMBS;
class QTimer;
class QTreeWidget;

namespace platform {
class EdgeLocks;
class Geocoder;
class Splitter;
} // namespace platform

// The information window of one image window: the summary strip on top, from about a second after
// opening the map panel and a splitter bar under it, and below them the list of every metadata item
// of the image file with its group, readable name and explained value. It owns the geocoder through
// which the place name of the GPS position is asked for, and polls for the answer once a second.
// Sizes and positions are those of the content area, in points.
class InfoIkkuna : public platform::Window {
    Q_OBJECT
public:
    explicit InfoIkkuna(QWidget* parent = nullptr);
    ~InfoIkkuna() override;

    // The image window this window belongs to and its document (neither owned); set by the creator
    // after placing the window and before handing it the file. The document's dictionaries are
    // listed when it holds the file, and the window closes when the document's picture comes from
    // another source (another file opened in the image window).
    void setKohde(platform::Window* window, ImageDocument* document);
    platform::Window* KohdeIkkuna() const { return KohdeIkkuna_.data(); }

    // The flat metadata items, in collection order; only ever appended to.
    const QList<EfixLuokka>& EfixTiedot() const { return EfixTiedot_; }
    // Items to list instead of those collected from a file (the list filling reads them).
    void setEfixTiedot(const QList<EfixLuokka>& items) { EfixTiedot_ = items; }
    // The dictionary of the file's last image once the items are collected.
    const platform::PropertyDictionaryPtr& TietovarastoImage() const { return TietovarastoImage_; }
    // True once the Open event has run; moves and resizes store the geometry only then.
    bool KokonaanAvattu() const { return KokonaanAvattu_; }
    // The geocoder and its completion handler; null when the platform offers no geocoding.
    platform::Geocoder* g() const { return g_.get(); }
    MyCLGeocodeCompletionHandlerMBS* c() const { return c_.get(); }
    // The image's position as the list shows it, and its hemisphere letters.
    const QString& Latti() const { return Latti_; }
    const QString& Longi() const { return Longi_; }
    const QString& LattiRef() const { return LattiRef_; }
    const QString& LongiRef() const { return LongiRef_; }
    // Set by the Open event: the map panel is embedded also for an image without a position.
    bool AvaaKarttaJokaTapauksessa() const { return AvaaKarttaJokaTapauksessa_; }

    // Controls.
    QTreeWidget* Listbox1() const { return Listbox1_; }
    EfixTietoKangasLuokka* Canvas1() const { return Canvas1_; }
    QTimer* Timer1() const { return Timer1_; }   // place-name poll, 1000 ms
    QTimer* Timer2() const { return Timer2_; }   // map opening, 1000 ms
    platform::Splitter* imSplitter1() const { return imSplitter1_; }
    // The embedded map panel; null until the map opening.
    CCkartta* kartta() const;

    // Reads and lists the metadata of the given image file: the image window's document gives its
    // dictionaries when it holds this file; otherwise the file is read.
    void TuoTiedot(const QString& file);
    // Fills the list and the summary strip from EfixTiedot and asks for the place name.
    void EfixitTauluun();
    // Embeds the map panel under the strip with the splitter bar between map and list.
    void AvaaKartta();

    // The list's column-width text as the user has left it ("90,180,*").
    QString columnWidthText() const;

    // Handlers.
    void Event_Open();
    void Event_Close();
    void Event_Moved();
    void Event_Resized();
    void Listbox1_Open();
    void Listbox1_Close();
    void Timer1_Action();
    void Timer2_Action();

    // Whether a pointer button is down at this moment, asked of the window system (a window
    // manager's drag leaves the application's own record of the buttons empty).
    static bool mouseButtonDown();

protected:
    void closing() override;
    void moved() override { Event_Moved(); }
    void resizing() override { Event_Resized(); }

private:
    QList<platform::PropertyDictionaryPtr> documentImages(const QString& file) const;

    // Stores the window's place and size for the next information window.
    void storePlace() const;
    void storeSize() const;

    // The document's picture changed: a picture from another source closes the window.
    void documentPictureChanged();

    QPointer<platform::Window> KohdeIkkuna_;
    QList<EfixLuokka> EfixTiedot_;
    platform::PropertyDictionaryPtr TietovarastoImage_;
    bool KokonaanAvattu_ = false;
    std::unique_ptr<platform::Geocoder> g_;
    std::unique_ptr<MyCLGeocodeCompletionHandlerMBS> c_;
    QString Latti_;
    QString Longi_;
    QString LattiRef_;
    QString LongiRef_;
    bool AvaaKarttaJokaTapauksessa_ = false;
    QTreeWidget* Listbox1_ = nullptr;
    EfixTietoKangasLuokka* Canvas1_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QTimer* Timer2_ = nullptr;
    platform::Splitter* imSplitter1_ = nullptr;
    QPointer<CCkartta> kartta_;
    // The file whose metadata the window lists.
    QString listedFile_;
    QPointer<ImageDocument> document_;
    platform::EdgeLocks* locks_ = nullptr;
    bool closedOnce_ = false;
};
