#pragma once

#include "platform/shell/Window.h"

class QPushButton;
class QTextEdit;

// A licence-text window: a read-only text area and a Close button. Both controls keep their place
// and size when the window is resized.
class LisenssiIkkuna : public platform::Window {
    Q_OBJECT
public:
    explicit LisenssiIkkuna(QWidget* parent = nullptr);
    ~LisenssiIkkuna() override;

    QPushButton* PushButton1() const { return PushButton1_; }
    QTextEdit* TextArea1() const { return TextArea1_; }

    void TextArea1_SetText(const QString& text);
    void PushButton1_Action();

private:
    QPushButton* PushButton1_ = nullptr;
    QTextEdit* TextArea1_ = nullptr;
};
