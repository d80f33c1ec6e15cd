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
    setContentSize(600, 400);

    PushButton1 = new QPushButton(Kielimoduli::kMenuSulje(), content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(500, 368, 80, 20);
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    connect(PushButton1, &QPushButton::clicked, this, &LisenssiIkkuna::PushButton1_Action);

    TextArea1 = new QTextEdit(content);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setGeometry(0, 14, 600, 342);
    TextArea1->setReadOnly(true);
    TextArea1->setAcceptRichText(true);
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea1->setLineWrapMode(QTextEdit::WidgetWidth);
    TextArea1->setTabChangesFocus(true);
    TextArea1->setFrameShape(QFrame::StyledPanel);
    QPalette palette = TextArea1->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    // The selection is hidden while the text area lacks focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    TextArea1->setPalette(palette);
}

LisenssiIkkuna::~LisenssiIkkuna() = default;

void LisenssiIkkuna::TextArea1_SetText(const QString& text)
{
    TextArea1->setPlainText(text);
}

void LisenssiIkkuna::PushButton1_Action()
{
    close();
}
