#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

// What several windows share for the whole run: companion-window geometry, the information list's
// column widths, the last image window position and the last folder. The application object is
// one of these; windows below the application reach it through current().
class SharedState {
public:
    // The running application's shared state (null before start-up and after shut-down).
    static SharedState* current();

    // "" is no folder known.
    QString ViimeksiAvattuKuvaKansio;
    std::int64_t SuurennusIkkunanTop = 0;
    std::int64_t SuurennusIkkunanLeft = 0;
    std::int64_t SuurennusIkkunanLeveys = 0;
    std::int64_t SuurennusIkkunanKorkeus = 0;
    std::int64_t InfoIkkunanKorkeus = 0;
    std::int64_t InfoIkkunanLeft = 0;
    std::int64_t InfoIkkunanLeveys = 0;
    std::int64_t InfoIkkunanTop = 0;
    // The image window that was in front at the companion timer's last tick.
    QPointer<QWidget> PaallimmainenIkkuna;
    QString InfoListanPalstaleveydet;
    std::int64_t IkkunaLeft = 0;
    std::int64_t IkkunaTop = 0;

    // The application's Open dialog and the hand-over of the chosen file to an image window (the
    // toolbar's Open reaches it from below the application). Does nothing here.
    virtual void AvaaTiedosto() {}

protected:
    SharedState();
    virtual ~SharedState();
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;
};
