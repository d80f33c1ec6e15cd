#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

// What several windows share for the whole run: the information list's column widths, the last
// image window position, the last folder and the front image window. The application object is one
// of these; windows below the application reach it through current(). (The companion windows'
// geometry is the preferences' own: they read and write it there.)
class SharedState {
public:
    // The running application's shared state (null before start-up and after shut-down).
    static SharedState* current();

    // "" is no folder known.
    QString ViimeksiAvattuKuvaKansio;
    // The image window that was in front at the companion timer's last tick.
    QPointer<QWidget> PaallimmainenIkkuna;
    QString InfoListanPalstaleveydet;
    std::int64_t IkkunaLeft = 0;
    std::int64_t IkkunaTop = 0;

protected:
    SharedState();
    virtual ~SharedState();
    SharedState(const SharedState&) = delete;
    SharedState& operator=(const SharedState&) = delete;
};
