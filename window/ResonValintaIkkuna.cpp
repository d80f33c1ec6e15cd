#include "window/ResonValintaIkkuna.h"

#include "platform/base/Numbers.h"
#include "services/Kielimoduli.h"
#include "window/KuvaIkkuna.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

ResonValintaIkkuna::ResonValintaIkkuna(QWidget* parent) : platform::Window(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("ppi"));
    auto* content = new QWidget(this);
    content->setMinimumSize(64, 64);
    content->setMaximumSize(32000, 32000);
    setCentralWidget(content);
    setContentSize(400, 120);

    // Every control is locked to the left and top edges: a resize moves none of them.
    Label1 = new QLabel(Kielimoduli::kMenuResoluutio(), content);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 33, 178, 20);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setTextInteractionFlags(Qt::NoTextInteraction);

    Resokentta = new QLineEdit(content);
    Resokentta->setObjectName(QStringLiteral("Resokentta"));
    Resokentta->setGeometry(210, 32, 80, 22);

    PushButtonCancel = new QPushButton(Kielimoduli::kButtonCaptionCancel(), content);
    PushButtonCancel->setObjectName(QStringLiteral("PushButtonCancel"));
    PushButtonCancel->setGeometry(142, 80, 98, 20);
    PushButtonCancel->setAutoDefault(false);
    PushButtonCancel->setDefault(false);
    connect(PushButtonCancel, &QPushButton::clicked, this, &ResonValintaIkkuna::PushButtonCancel_Action);

    PushButtonOK = new QPushButton(Kielimoduli::kButtonCaptionOK(), content);
    PushButtonOK->setObjectName(QStringLiteral("PushButtonOK"));
    PushButtonOK->setGeometry(285, 80, 95, 20);
    PushButtonOK->setAutoDefault(false);
    PushButtonOK->setDefault(false);
    connect(PushButtonOK, &QPushButton::clicked, this, &ResonValintaIkkuna::PushButtonOK_Action);

    Label2 = new QLabel(QStringLiteral("ppi"), content);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(302, 32, 45, 20);
    Label2->setTextInteractionFlags(Qt::NoTextInteraction);

    setTabOrder(Resokentta, PushButtonCancel);
    setTabOrder(PushButtonCancel, PushButtonOK);

    Label1_Open();
}

ResonValintaIkkuna::~ResonValintaIkkuna() = default;

void ResonValintaIkkuna::ShowWithin(platform::Window* owner)
{
    setWindowModality(Qt::WindowModal);
    if (owner) {
        // Attached like a sheet: centred on the owner's width, just below its title bar and menus.
        setContentLeft(owner->contentLeft() + (owner->contentWidth() - contentWidth()) / 2);
        setContentTop(owner->contentTop());
    }
    showAndRaise();
    Resokentta->setFocus();
}

void ResonValintaIkkuna::Label1_Open()
{
    Label1->setText(Kielimoduli::kMenuResoluutio() + QStringLiteral(":"));
}

void ResonValintaIkkuna::PushButtonOK_Action()
{
    bool ok = false;
    const double value = platform::Numbers::fromLocaleText(Resokentta->text(), &ok);
    if (!ok || !std::isfinite(value)) {
        QApplication::beep();
        Resokentta->selectAll();
        Resokentta->setFocus();
        return;
    }
    // No range test: 0 and below make the canvas label pixels only.
    // The canvas redraws on the document's change.
    if (AvaajaIkkuna) AvaajaIkkuna->document()->setResolution(value);
    close();
}

void ResonValintaIkkuna::PushButtonCancel_Action()
{
    close();
}

void ResonValintaIkkuna::keyPressEvent(QKeyEvent* event)
{
    // Cancel is the dialog's cancel button: the Escape key presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        PushButtonCancel->click();
        return;
    }
    platform::Window::keyPressEvent(event);
}
