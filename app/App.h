#pragma once

#include "services/ProgramRights.h"
#include "services/SharedState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class KuvaIkkuna;
class LaskuriLuokka;

// The one application object: the state that several windows share, the start-up and quit
// sequences and the application-level menu commands.
class App : public QObject, public SharedState {
    Q_OBJECT
public:
    // The running application object (null before start-up has created it).
    static App* instance();

    // Runs the start-up sequence: file types, the application object with its menu bar and
    // handlers, its Open event, the default image window, then each document handed over on the
    // command line. The caller then runs the event loop.
    static App* Startup(const QStringList& documents = QStringList());
    // Starts decoding file, and making the display copies of its first paint, for the canvas its
    // window will open with (see DecodeAhead). May run before the application object exists, where
    // the primary screen is taken to draw one pixel a point.
    static void StartDocumentAhead(const QString& file);
    // Runs the quit sequence: every window closes, then Event_Close writes the shared state.
    static void Quit();
    // Releases the application object (tests start afresh with it).
    static void Shutdown();

    // Version data.
    static constexpr int kMajorVersion = 2;
    static constexpr int kMinorVersion = 9;
    static constexpr int kBugVersion = 0;
    static constexpr int kNonReleaseVersion = 191;
    static constexpr int kStageCode = 3;
    static QString ShortVersion() { return QStringLiteral("2.9"); }
    static QString Copyright() { return ProgramRights::Copyright(); }

    // The companion-window timer.
    LaskuriLuokka* Laskuri = nullptr;

    void Event_Open();
    void Event_OpenDocument(const QString& item);
    void Event_Close();
    bool _kMenuArkistokMenuUusi_Action();
    bool _kMenuArkistokMenuAvaa_Action();
    bool _MenuApplicationTietojaOhjelmasta_Action();
    bool _WindowMenuTuoKaikkiEteen_Action();
    void AvaaTiedosto();

    ~App() override;

private:
    App();
    void registerHandlers();
    void openDocumentsInTurn(QStringList documents);
    void lastWindowClosed();

    bool closed_ = false;
    bool quitting_ = false;
};
