#pragma once

#include <QTimer>

// The companion-window timer: on each tick it notes the front image window, so that each image
// window's magnifier and information window show only while that image window is in front.
class LaskuriLuokka : public QTimer {
    Q_OBJECT
public:
    explicit LaskuriLuokka(QObject* parent = nullptr);
    void Event_Action();
};
