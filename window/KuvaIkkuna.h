#pragma once

#include "canvas/PictureFit.h"
#include "document/ImageDocument.h"
#include "platform/shell/Window.h"
#include "services/Settings.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CropSaver;
class QAction;
class KuvaMittaKangas;
class QLabel;
class QMimeData;
class QToolBar;
class WindowFitting;
class WindowMenuItem;
class WholePictureWait;

// The document window that shows one image: its canvas above a 20-point strip with the zoom label
// and the path label, three timers (the third one its fitting's, WindowFitting), and the image
// window's menu commands. The window owns the image
// document and hands it to its canvas, its magnifier and its information window; it owns the crop's
// saves (CropSaver).
// Sizes and positions of the window are those of its content area, in points.
class KuvaIkkuna : public platform::Window {
    Q_OBJECT
public:
    explicit KuvaIkkuna(QWidget* parent = nullptr);
    ~KuvaIkkuna() override;

    // Controls: the canvas, the zoom label and the path label in the strip below it, the toolbar,
    // and the three timers (Timer1: the 300 ms full-screen watch; Timer2: the 100 ms zoom-label
    // wait; Timer3: the 100 ms fitting pass).
    KuvaMittaKangas* KuvaMittaKangas1() const { return KuvaMittaKangas1_; }
    QLabel* Prosenttimaara() const { return Prosenttimaara_; }
    QLabel* TiedostoPolku() const { return TiedostoPolku_; }
    QToolBar* MainToolbar() const { return MainToolbar_; }
    QTimer* Timer1() const { return Timer1_; }
    QTimer* Timer2() const { return Timer2_; }
    QTimer* Timer3() const;
    // This window's entry in the Window menu.
    WindowMenuItem* winMenu() const { return winMenu_; }

    // Properties. FullScreenAsetusTehty: the full-screen watch has re-mapped the crop for the
    // full-screen size. AvattuKokonaan: the Open event has finished (size and place changes are
    // reported from then on). KohdeTiedosto: the image file shown, "" until a file is opened here.
    // KokoaMuutetaan: a fitting pass is owed (Timer3 makes it).
    bool FullScreenAsetusTehty() const { return FullScreenAsetusTehty_; }
    bool AvattuKokonaan() const { return AvattuKokonaan_; }
    void setAvattuKokonaan(bool on) { AvattuKokonaan_ = on; }
    const QString& KohdeTiedosto() const { return KohdeTiedosto_; }
    void setKohdeTiedosto(const QString& file) { KohdeTiedosto_ = file; }
    bool KokoaMuutetaan() const;
    void setKokoaMuutetaan(bool on);

    // The image shown here: picture, source facts, print resolution and crop.
    ImageDocument* document() const { return document_; }
    // The saves of this window's crop.
    CropSaver* cropSaver() const { return saver_.get(); }
    // The commands that wait for the whole picture (the saves, the turns).
    WholePictureWait* wholePictureWait() const { return wholeWait_; }
    // Where the pointer last hovered over the canvas, and the size at which the canvas draws the
    // picture (its size less its empty strips), canvas points: what the magnifier centres on.
    QPoint hoverPoint() const;
    QSize drawnPictureSize() const;

    // Opens an image file in this window ("" does nothing).
    void AvaaKuva(const QString& file);
    // Gives the canvas a document handed over by the file manager: the canvas is reset and imports
    // the file directly (the window's title and path label stay as they are).
    void openDocument(const QString& file);
    // openDocument(file) once the decode begun ahead of file (DecodeAhead) has ended, from the
    // event loop; meanwhile the window shows without a picture, with the wait cursor. A file opened
    // in the window before then drops it.
    void openDocumentDecodedAhead(const QString& file);
    // The window waits for a decode begun ahead to show its file (openDocumentDecodedAhead).
    bool awaitsPicture() const { return !decodedAhead_.isNull(); }
    // The commands of the toolbar's segments, each an action of the window. The segment acts on
    // the front image window, whichever window's toolbar was clicked, and triggers that window's
    // action; the segment is enabled while the action is. Deselect and Info run the window's
    // handlers of those menu items; New runs the application's New; Open runs the application's
    // Open dialog without closing an empty window first; the save writes the crop in the source's
    // own type with its metadata; the magnifier toggle has no Shift variant.
    enum class ToolbarCommand { Open, New, SaveInSourceType, Deselect, Magnifier, Information };
    QAction* toolbarAction(ToolbarCommand command) const;
    // The application's Open dialog and the hand-over of the chosen file, which the Open action
    // runs; the application sets it at start-up (without it the action does nothing).
    static void setOpenDialog(std::function<void()> dialog);

    // Which image window is in front: the first image window in the window list (companion windows
    // never count), or null. The companion timer does not count a minimised image window.
    enum class FrontRule { FirstInList, SkipMinimised };
    static KuvaIkkuna* frontImageWindow(FrontRule rule = FrontRule::FirstInList);
    // The backing scale factor of the window's screen.
    float ScalingFactor() const;

    void AddMenuHandlers();

    // Window events.
    void Event_Open();
    void Event_DropObject(const QString& file);
    void Event_Resizing();
    void Event_Resized();
    bool Event_MouseDown(int x, int y);
    void Event_MouseUp(int x, int y);
    void Event_EnableMenuItems();
    void Event_Restore() {}
    void Event_Close();
    void Event_Activate() {}
    void Event_Deactivate() {}
    void Event_Moved();
    bool Event_KeyDown(const QString& key);

    // Control handlers.
    void Timer1_Action();
    bool TiedostoPolku_MouseDown(int x, int y);
    void TiedostoPolku_MouseUp(int x, int y);
    void Timer2_Action();
    void Timer3_Action();

    // Menu handlers; each returns true (the command counts as handled).
    bool _kMenuTyokalutkMenuPyoritaOikealle_Action();
    bool _kMenuTyokalutkMenuPyoritaVasemmalle_Action();
    bool _kMenuTyokalutkMenuPystypeilikuva_Action();
    bool _kMenuTyokalutkMenuVaakapeilikuva_Action();
    bool _kMenuArkistokMenuTallennaNimella_Action();
    // File > Save: the whole picture through the picture-export dialog. The enabling pass keeps its
    // item disabled (the picture is never changed), so the menu does not reach it.
    bool _MenuFileTallenna_Action();
    bool _kMenuNaytaIn_Action();
    bool _kMenuNaytacm_Action();
    bool _kMenuNaytappi_Action();
    bool _kMenuNaytapx_Action();
    bool _kMenuNaytapt_Action();
    bool _MenuResoluutioMuu_Action();
    bool _kMenuNaytaKokonaytto_Action();
    bool _kMenuTyokalutkMenuPoistaValinta_Action();
    bool _kMenuArkistokMenuSulje_Action();
    bool _MenuTyokalutSuurennuslasi_Action();
    bool _kMenuTyokalutInfo_Action();
    bool _ArkistoMenuPalajastaFinderissa_Action();
    bool _MenuNaytaUsemask_Action();
    bool _WindowMenuPienenna_Action();
    bool _WindowMenuZoomaa_Action();
    // The fourteen fixed resolutions share one body.
    bool _MenuResoluutioNppi_Action(int ppi);

    void enableMenuItems() override { Event_EnableMenuItems(); }

    // The zoom label's text for a display percentage: "#.0" followed by " %".
    static QString ZoomLabelText(double percentage);
    // What a new window's canvas will be when it opens, before any window exists: its size in
    // points (the stored content size less the label strip) and the pixel ratio of the primary
    // screen.
    static QSize openingCanvasSize();
    static qreal openingPixelRatio();

protected:
    void resizing() override;
    void resized() override;
    void moved() override { Event_Moved(); }
    void fullScreenChanged(bool fullScreen) override;
    void closing() override { Event_Close(); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The fitting sizes the window through the window's own size changes.
    friend class WindowFitting;

    // The design's control-creation step.
    void createControls();
    // Keeps the controls on their edges when the content area changes size.
    void layoutControls();
    // Canvas-point crop corners computed again from the picture-pixel corners, then a full repaint.
    void remapCropAndRepaint();
    // Rotations and mirrors share their steps; refit asks the fitting timer for a pass. They run
    // once the whole picture is there (WholePictureWait); key names the command there.
    bool replacePicture(ImageDocument::Turn turn, bool refit, const QString& key);
    void toggleUnit(bool (KuvaMittaKangas::*get)() const, void (KuvaMittaKangas::*set)(bool), Settings::Key key);
    // Size changes made by the window's own code; a full-screen window keeps its size.
    void setWindowWidth(int width);
    void setWindowHeight(int height);
    // The first local file that a drag carries, when it is of the image file type; "" otherwise.
    static QString droppableFile(const QMimeData* data);
    void createToolbarActions();
    // Ends the wait of openDocumentDecodedAhead, if any.
    void stopAwaitingPicture();

    KuvaMittaKangas* KuvaMittaKangas1_ = nullptr;
    QLabel* Prosenttimaara_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QLabel* TiedostoPolku_ = nullptr;
    QTimer* Timer2_ = nullptr;
    bool FullScreenAsetusTehty_ = false;
    bool AvattuKokonaan_ = false;
    QString KohdeTiedosto_;
    QToolBar* MainToolbar_ = nullptr;
    WindowMenuItem* winMenu_ = nullptr;
    ImageDocument* document_ = nullptr;
    std::unique_ptr<CropSaver> saver_;
    bool resizeReported_ = false;   // a size change reached the window after it had opened
    bool stripPressed_ = false;     // a press on the bare strip awaits its release
    // The fitting: Timer3 and its passes.
    WindowFitting* fitting_ = nullptr;
    WholePictureWait* wholeWait_ = nullptr;
    // The watch on a decode begun ahead that this window waits for (openDocumentDecodedAhead).
    QPointer<QObject> decodedAhead_;
    QAction* toolbarActions_[6] = {};
};
