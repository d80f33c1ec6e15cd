#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class KuvaIkkuna;
class LaskuriLuokka;

// The one application object: the state that several windows share, the start-up and quit
// sequences and the application-level menu commands.
class App : public QObject {
    Q_OBJECT
public:
    // The running application object (null before start-up has created it).
    static App* instance();

    // Runs the start-up sequence: file types, the application object with its menu bar and
    // handlers, its Open event, the default image window, then each document handed over on the
    // command line. The caller then runs the event loop.
    static App* Startup(const QStringList& documents = QStringList());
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
    static QString Copyright() { return QStringLiteral("\u00A9 2026 Pikselora developers"); }

    // Shared state (whole numbers are 64-bit; "" is no folder known).
    QString ViimeksiAvattuKuvaKansio;
    std::int64_t SuurennusIkkunanTop = 0;
    std::int64_t SuurennusIkkunanLeft = 0;
    std::int64_t SuurennusIkkunanLeveys = 0;
    std::int64_t SuurennusIkkunanKorkeus = 0;
    std::int64_t InfoIkkunanKorkeus = 0;
    std::int64_t InfoIkkunanLeft = 0;
    std::int64_t InfoIkkunanLeveys = 0;
    std::int64_t InfoIkkunanTop = 0;
    QPointer<KuvaIkkuna> PaallimmainenIkkuna;
    LaskuriLuokka* Laskuri = nullptr;
    QString InfoListanPalstaleveydet;
    std::int64_t IkkunaLeft = 0;
    std::int64_t IkkunaTop = 0;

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
    void lastWindowClosed();

    bool closed_ = false;
    bool quitting_ = false;
};
