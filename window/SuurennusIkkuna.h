#pragma once

#include "platform/shell/Window.h"

#include <QTimer>

class SuurennusKangasLuokka;

// The magnifier window of one image window: its canvas fills it and a 100 ms timer redraws it.
// It binds itself to the front image window as it opens, and keeps its last size and position in
// the shared state. Sizes and positions are those of the content area, in points.
class SuurennusIkkuna : public platform::Window {
    Q_OBJECT
public:
    explicit SuurennusIkkuna(QWidget* parent = nullptr);
    ~SuurennusIkkuna() override;

    static constexpr int kDesignWidth = 300;
    static constexpr int kDesignHeight = 300;

    // True once the Open event has finished: from then on the user's moves and resizes are stored.
    bool KokonaanAvattu = false;
    SuurennusKangasLuokka* Canvas1 = nullptr;
    QTimer* Timer1 = nullptr;

    void Event_Open();
    void Event_Close();
    void Event_Moved();
    void Event_Resized();
    void Timer1_Action();
    bool _kMenuArkistokMenuSulje_Action();

protected:
    void moved() override { Event_Moved(); }
    // Every size change while it happens; the settled report comes after the button is up.
    void resizing() override { Event_Resized(); }
    void closing() override { Event_Close(); }

private:
    // Saves the place or size for the next magnifier (see CompanionWindows::savedMagnifierGeometry).
    void storePlace() const;
    void storeSize() const;
};
