/*
 * Builds the single About window: a fixed-size content widget holding an icon canvas and four
 * horizontally centred labels, whose texts are set once by the *_Open methods during construction.
 * A function-local QPointer records the one window. instance() creates a window whenever that
 * pointer is null, and QPointer becomes null again once the window is destroyed. current() only
 * reads the pointer. The window filters events on its own children: it paints the icon canvas and
 * turns a press on the attribution label into a licence window, while File > Close reaches close()
 * through the registered menu handler.
 */
#include "window/AboutIkkuna.h"

#include "platform/shell/SystemFonts.h"
#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"
#include "services/MainMenuBar.h"
#include "services/ProgramRights.h"
#include "window/LisenssiIkkuna.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QStringList>

namespace {

constexpr int kWidth = 422;
constexpr int kHeight = 222;

// The static is built on first use and is the only record of the open window, shared by instance()
// and current().
QPointer<AboutIkkuna>& openWindow()
{
    static QPointer<AboutIkkuna> window;
    return window;
}

// Text is black whatever the palette, cannot be selected, and wraps only when multiLine is set, so
// single-line labels are clipped to their fixed geometry instead of growing.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QFont& font, bool multiLine)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(multiLine);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

AboutIkkuna* AboutIkkuna::instance()
{
    // The pointer is null before the first call and again after the window is destroyed, so a
    // destroyed About window is replaced by a new one rather than returned.
    if (!openWindow()) openWindow() = new AboutIkkuna();
    return openWindow();
}

AboutIkkuna* AboutIkkuna::current()
{
    return openWindow();
}

AboutIkkuna::AboutIkkuna()
{
    setWindowTitle(Kielimoduli::kMenuTietojaOhjelmasta());
    setSharedMenuBar(MainMenuBar::instance());
    auto* content = new QWidget(this);
    content->setFixedSize(kWidth, kHeight);
    setCentralWidget(content);
    // Not resizable: the window is exactly its content and its menu bar, from the start, so that
    // it can be placed before it is first shown.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The 64 x 64 canvas at x 179 is centred in the 422-point content: (422 - 64) / 2 = 179.
    Canvas1_ = new QWidget(content);
    Canvas1_->setObjectName(QStringLiteral("Canvas1"));
    Canvas1_->setGeometry(179, 17, 64, 64);
    Canvas1_->setFocusPolicy(Qt::NoFocus);
    // Paint events for the canvas are handled in eventFilter, which draws the icon itself.
    Canvas1_->installEventFilter(this);

    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFont small = platform::SystemFonts::smallSystem();
    // The first three labels span the full 422-point width, so AlignHCenter centres their text on
    // the window. The attribution starts at 48 and is 326 wide, which centres it too: (422 - 326)
    // / 2 = 48.
    ohjelmanNimi_ = makeLabel(content, "ohjelmanNimi", QRect(0, 88, kWidth, 20), bold, false);
    versioteksti_ = makeLabel(content, "versioteksti", QRect(0, 109, kWidth, 17), small, false);
    oikeudet_ = makeLabel(content, "oikeudet", QRect(0, 130, kWidth, 21), small, true);
    attribuutio_ = makeLabel(content, "attribuutio", QRect(48, 171, 326, 31), small, true);
    // Without this filter, presses on the label would never reach attribuutio_MouseDown.
    attribuutio_->installEventFilter(this);

    // Texts are set only after every label exists, because each _Open method writes to its label.
    ohjelmanNimi_Open();
    versioteksti_Open();
    oikeudet_Open();
    attribuutio_Open();
    AddMenuHandlers();
    // Activating now applies the fixed-size constraint, so the window has its final size before it
    // is first shown.
    layout()->activate();
}

AboutIkkuna::~AboutIkkuna() = default;

void AboutIkkuna::AddMenuHandlers()
{
    registerMenuHandler(MenuName::kMenuArkistokMenuSulje, &AboutIkkuna::_kMenuArkistokMenuSulje_Action);
}

bool AboutIkkuna::_kMenuArkistokMenuSulje_Action()
{
    // Returning true reports the command as handled.
    close();
    return true;
}

bool AboutIkkuna::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Canvas1_ && event->type() == QEvent::Paint) {
        Canvas1_Paint();
        // Returning true consumes the paint event, so the canvas's own painting does not run after
        // the icon is drawn.
        return true;
    }
    if (watched == attribuutio_ && event->type() == QEvent::MouseButtonPress) {
        attribuutio_MouseDown();
        return true;
    }
    // All other events, and events for other objects, go to the base window's filter.
    return platform::Window::eventFilter(watched, event);
}

// The icon at its own size, from the canvas's top-left corner.
void AboutIkkuna::Canvas1_Paint()
{
    QPainter painter(Canvas1_);
    // The icon is drawn unscaled, so any part beyond the 64 x 64 canvas is clipped.
    painter.drawImage(QPoint(0, 0), AboutIkoni());
}

void AboutIkkuna::ohjelmanNimi_Open()
{
    ohjelmanNimi_->setText(QApplication::applicationName());
}

// The About window shows its own fixed version text, not the application's version data.
void AboutIkkuna::versioteksti_Open()
{
    versioteksti_->setText(QStringLiteral("v. 2.8"));
}

void AboutIkkuna::oikeudet_Open()
{
    oikeudet_->setText(ProgramRights::Copyright());
}

void AboutIkkuna::attribuutio_Open()
{
    attribuutio_->setText(AttributionText());
}

void AboutIkkuna::attribuutio_MouseDown()
{
    // The licence window is a child of this window, so it is deleted with it. Each press opens
    // another licence window.
    auto* licence = new LisenssiIkkuna(this);
    licence->TextArea1_SetText(LicenceText());
    licence->showAndRaise();
}

QString AboutIkkuna::SplitterRightsLine()
{
    return QStringLiteral("Copyright (c) 2026 Pikselora developers, Finland, Helsinki.");
}

QString AboutIkkuna::AttributionText()
{
    // The no-break space keeps the dash joined to the rights line when the wrapping label breaks
    // the text.
    return QStringLiteral("imSplitter \u2014\u00A0") + SplitterRightsLine() + QStringLiteral("  \u2014 Read the License");
}

QString AboutIkkuna::LicenceText()
{
    const QStringList lines = {
        QStringLiteral("imSplitter"),
        QString(),
        SplitterRightsLine(),
        QStringLiteral("All rights reserved."),
        QString(),
        QStringLiteral("BSD-3 Clause License for Open Source"),
        QStringLiteral("Redistribution and use in source and binary forms, with or without"),
        QStringLiteral("modification, are permitted provided that the following conditions are met:"),
        QString(),
        QStringLiteral("* Redistributions of source code must retain the above copyright notice, this"),
        QStringLiteral("  list of conditions and the following disclaimer."),
        QString(),
        QStringLiteral("* Redistributions in binary form must reproduce the above copyright notice,"),
        QStringLiteral("  this list of conditions and the following disclaimer in the documentation"),
        QStringLiteral("  and/or other materials provided with the distribution."),
        QString(),
        QStringLiteral("* Neither the name of {organization} nor the names of its"),
        QStringLiteral("  contributors may be used to endorse or promote products derived from"),
        QStringLiteral("  this software without specific prior written permission."),
        QString(),
        QStringLiteral("THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\""),
        QStringLiteral("AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE"),
        QStringLiteral("IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE"),
        QStringLiteral("DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE"),
        QStringLiteral("FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL"),
        QStringLiteral("DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR"),
        QStringLiteral("SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER"),
        QStringLiteral("CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY,"),
        QStringLiteral("OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE"),
        QStringLiteral("OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE."),
    };
    // Empty QString entries become the blank lines between paragraphs.
    return lines.join(QLatin1Char('\n'));
}
