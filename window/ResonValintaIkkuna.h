#pragma once

#include "platform/shell/Window.h"

#include <QPointer>

class KuvaIkkuna;
class QLabel;
class QLineEdit;
class QPushButton;

// The custom-resolution dialog: the user types a ppi for the canvas of the image window that opened
// it. The typed value is that window's alone and is not stored as a preference.
class ResonValintaIkkuna : public platform::Window {
    Q_OBJECT
public:
    explicit ResonValintaIkkuna(QWidget* parent = nullptr);
    ~ResonValintaIkkuna() override;

    // The image window whose canvas takes the typed value.
    KuvaIkkuna* AvaajaIkkuna() const { return AvaajaIkkuna_.data(); }
    void setAvaajaIkkuna(KuvaIkkuna* window) { AvaajaIkkuna_ = window; }

    QLabel* Label1() const { return Label1_; }
    QLineEdit* Resokentta() const { return Resokentta_; }
    QPushButton* PushButtonCancel() const { return PushButtonCancel_; }
    QPushButton* PushButtonOK() const { return PushButtonOK_; }
    QLabel* Label2() const { return Label2_; }

    // Shows the dialog attached to the window: modal for that window only, placed over its top edge.
    void ShowWithin(platform::Window* owner);

    void Label1_Open();
    // Takes the typed value. Text that is not a finite number in the user's locale is refused: the
    // dialog stays open with the text selected and nothing changes.
    void PushButtonOK_Action();
    void PushButtonCancel_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<KuvaIkkuna> AvaajaIkkuna_;
    QLabel* Label1_ = nullptr;
    QLineEdit* Resokentta_ = nullptr;
    QPushButton* PushButtonCancel_ = nullptr;
    QPushButton* PushButtonOK_ = nullptr;
    QLabel* Label2_ = nullptr;
};
