#pragma once

#include "platform/shell/Window.h"

class QLabel;
class QWidget;

// The About window: icon, name, version text, rights line and the splitter attribution, a press on
// which opens a licence window. At most one About window exists at a time.
class AboutIkkuna : public platform::Window {
    Q_OBJECT
public:
    // The open About window, or a new one.
    static AboutIkkuna* instance();
    // The open About window, or null (nothing is created).
    static AboutIkkuna* current();

    // Controls: the icon canvas, the name, the version text, the rights line and the attribution.
    QWidget* Canvas1() const { return Canvas1_; }
    QLabel* ohjelmanNimi() const { return ohjelmanNimi_; }
    QLabel* versioteksti() const { return versioteksti_; }
    QLabel* oikeudet() const { return oikeudet_; }
    QLabel* attribuutio() const { return attribuutio_; }

    void AddMenuHandlers();
    bool _kMenuArkistokMenuSulje_Action();
    // Opens a new licence window with the splitter's licence text.
    void attribuutio_MouseDown();

    void ohjelmanNimi_Open();
    void versioteksti_Open();
    void oikeudet_Open();
    void attribuutio_Open();

    // The splitter control's licence: 30 lines joined by line feeds, no line feed at the end.
    static QString LicenceText();
    // "imSplitter — " + no-break space + the splitter's rights line + "  — Read the License".
    static QString AttributionText();
    static QString SplitterRightsLine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AboutIkkuna();
    ~AboutIkkuna() override;
    void Canvas1_Paint();

    QWidget* Canvas1_ = nullptr;
    QLabel* ohjelmanNimi_ = nullptr;
    QLabel* versioteksti_ = nullptr;
    QLabel* oikeudet_ = nullptr;
    QLabel* attribuutio_ = nullptr;
};
