/*
 * Dialog for an image window's print resolution in ppi. The constructor places a label, a field,
 * and Cancel and OK buttons at fixed spots in a 400 by 120 content area. ShowWithin makes the
 * dialog window-modal, places it over its owner and focuses the field. OK parses the field and
 * writes the value into AvaajaIkkuna_'s document. Cancel or a bare Escape only closes the dialog.
 */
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
    Label1_ = new QLabel(Kielimoduli::kMenuResoluutio(), content);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setGeometry(20, 33, 178, 20);
    Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1_->setTextInteractionFlags(Qt::NoTextInteraction);

    Resokentta_ = new QLineEdit(content);
    Resokentta_->setObjectName(QStringLiteral("Resokentta"));
    Resokentta_->setGeometry(210, 32, 80, 22);

    PushButtonCancel_ = new QPushButton(Kielimoduli::kButtonCaptionCancel(), content);
    PushButtonCancel_->setObjectName(QStringLiteral("PushButtonCancel"));
    PushButtonCancel_->setGeometry(142, 80, 98, 20);
    PushButtonCancel_->setAutoDefault(false);
    PushButtonCancel_->setDefault(false);
    connect(PushButtonCancel_, &QPushButton::clicked, this, &ResonValintaIkkuna::PushButtonCancel_Action);

    PushButtonOK_ = new QPushButton(Kielimoduli::kButtonCaptionOK(), content);
    PushButtonOK_->setObjectName(QStringLiteral("PushButtonOK"));
    PushButtonOK_->setGeometry(285, 80, 95, 20);
    PushButtonOK_->setAutoDefault(false);
    PushButtonOK_->setDefault(false);
    connect(PushButtonOK_, &QPushButton::clicked, this, &ResonValintaIkkuna::PushButtonOK_Action);

    Label2_ = new QLabel(QStringLiteral("ppi"), content);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Label2_->setGeometry(302, 32, 45, 20);
    Label2_->setTextInteractionFlags(Qt::NoTextInteraction);

    // The focus moves field, Cancel, OK; the labels never take it.
    setTabOrder(Resokentta_, PushButtonCancel_);
    setTabOrder(PushButtonCancel_, PushButtonOK_);

    // Label1_Open replaces the label's text with the same text plus a colon.
    Label1_Open();
}

ResonValintaIkkuna::~ResonValintaIkkuna() = default;

void ResonValintaIkkuna::ShowWithin(platform::Window* owner)
{
    // Window-modal: input is blocked to the dialog's parent window hierarchy, not the whole
    // application.
    setWindowModality(Qt::WindowModal);
    if (owner) {
        // Attached like a sheet: centred on the owner's width, just below its title bar and menus.
        setContentLeft(owner->contentLeft() + (owner->contentWidth() - contentWidth()) / 2);
        setContentTop(owner->contentTop());
    }
    showAndRaise();
    // The focus is set after showing so that typing goes straight into the field.
    Resokentta_->setFocus();
}

void ResonValintaIkkuna::Label1_Open()
{
    Label1_->setText(Kielimoduli::kMenuResoluutio() + QStringLiteral(":"));
}

void ResonValintaIkkuna::PushButtonOK_Action()
{
    bool ok = false;
    const double value = platform::Numbers::fromLocaleText(Resokentta_->text(), &ok);
    // Text that does not parse, or an infinite or NaN value, beeps and keeps the dialog open. The
    // field's text is selected so that retyping replaces it.
    if (!ok || !std::isfinite(value)) {
        QApplication::beep();
        Resokentta_->selectAll();
        Resokentta_->setFocus();
        return;
    }
    // No range test: 0 and below make the canvas label pixels only.
    // The canvas redraws on the document's change.
    if (AvaajaIkkuna_) AvaajaIkkuna_->document()->setResolution(value);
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
        PushButtonCancel_->click();
        return;
    }
    platform::Window::keyPressEvent(event);
}
