#pragma once

#include "platform/shell/Window.h"

#include <QTimer>

class SuurennusKangasLuokka;

// The magnifier window of one image window: its canvas fills it and draws that window's document,
// again on the document's signals and on a 100 ms timer that follows the pointer. It binds itself to
// the front image window as it opens, and keeps its last size and position in the preferences. Sizes and positions are those of the content area, in points.
class SuurennusIkkuna : public platform::Window {
    Q_OBJECT
public:
    explicit SuurennusIkkuna(QWidget* parent = nullptr);
    ~SuurennusIkkuna() override;

    static constexpr int kDesignWidth = 300;
    static constexpr int kDesignHeight = 300;

    // True once the Open event has finished: from then on the user's moves and resizes are stored.
    bool KokonaanAvattu() const { return kokonaanAvattu_; }
    // The drawing surface, filling the window, and the timer that follows the pointer.
    SuurennusKangasLuokka* Canvas1() const { return canvas_; }
    QTimer* Timer1() const { return timer_; }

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

    bool kokonaanAvattu_ = false;
    SuurennusKangasLuokka* canvas_ = nullptr;
    QTimer* timer_ = nullptr;
};
