/*
 * Builds a licence window with a read-only text area above a Close button, both at fixed
 * coordinates in a 600 by 400 content area. TextArea1_SetText fills the text area, and the button
 * closes the window.
 */
#include "window/LisenssiIkkuna.h"

#include "services/Kielimoduli.h"

#include <QPushButton>
#include <QTextEdit>

LisenssiIkkuna::LisenssiIkkuna(QWidget* parent) : platform::Window(parent)
{
    // A window of its own in front of its parent, with no menu bar of its own.
    setWindowFlag(Qt::Window, true);
    setWindowTitle(QStringLiteral("Untitled"));
    auto* content = new QWidget(this);
    content->setMinimumSize(64, 64);
    content->setMaximumSize(32000, 32000);
    setCentralWidget(content);
    // The controls' fixed geometries assume this size: the text area runs from y 14 to 356 across
    // the full 600 width, and the button ends at 580, 388.
    setContentSize(600, 400);

    PushButton1_ = new QPushButton(Kielimoduli::kMenuSulje(), content);
    PushButton1_->setObjectName(QStringLiteral("PushButton1"));
    PushButton1_->setGeometry(500, 368, 80, 20);
    PushButton1_->setAutoDefault(false);
    PushButton1_->setDefault(false);
    connect(PushButton1_, &QPushButton::clicked, this, &LisenssiIkkuna::PushButton1_Action);

    TextArea1_ = new QTextEdit(content);
    TextArea1_->setObjectName(QStringLiteral("TextArea1"));
    TextArea1_->setGeometry(0, 14, 600, 342);
    TextArea1_->setReadOnly(true);
    TextArea1_->setAcceptRichText(true);
    TextArea1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextArea1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea1_->setLineWrapMode(QTextEdit::WidgetWidth);
    // Tab moves the focus on to the Close button instead of being taken by the text area.
    TextArea1_->setTabChangesFocus(true);
    TextArea1_->setFrameShape(QFrame::StyledPanel);
    QPalette palette = TextArea1_->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    // The selection is hidden while the text area lacks focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    TextArea1_->setPalette(palette);
}

LisenssiIkkuna::~LisenssiIkkuna() = default;

void LisenssiIkkuna::TextArea1_SetText(const QString& text)
{
    // setPlainText replaces the whole content and shows any markup in the text literally, whatever
    // setAcceptRichText allows.
    TextArea1_->setPlainText(text);
}

void LisenssiIkkuna::PushButton1_Action()
{
    close();
}
