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

    QWidget* Canvas1 = nullptr;
    QLabel* ohjelmanNimi = nullptr;
    QLabel* versioteksti = nullptr;
    QLabel* oikeudet = nullptr;
    QLabel* attribuutio = nullptr;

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
};
