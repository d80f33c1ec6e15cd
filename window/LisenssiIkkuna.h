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

    QPushButton* PushButton1 = nullptr;
    QTextEdit* TextArea1 = nullptr;

    void TextArea1_SetText(const QString& text);
    void PushButton1_Action();
};
