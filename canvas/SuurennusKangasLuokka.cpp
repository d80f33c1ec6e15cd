#include "canvas/SuurennusKangasLuokka.h"

#include "canvas/KuvaMittaKangas.h"
#include "canvas/MagnifierGeometry.h"
#include "platform/shell/Screens.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <exception>

namespace {
constexpr int kCaptionTextSize = 11;
// Colours: the caption box is dark grey that lets the picture show through, the text opaque cyan.
const QColor kCaptionBoxColour(0x44, 0x44, 0x44, 0xFF - 0x44);
const QColor kCaptionTextColour(0x00, 0xFF, 0xFF);
} // namespace

SuurennusKangasLuokka::SuurennusKangasLuokka(QWidget* parent) : QWidget(parent)
{
    // Transparent: the window's background shows where there is no picture.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

QString SuurennusKangasLuokka::captionAtSingleScale()
{
    return QStringLiteral("100%   (\u2325 200%)");
}

QString SuurennusKangasLuokka::captionAtDoubleScale()
{
    return QStringLiteral("200%");
}

QFont SuurennusKangasLuokka::captionFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(kCaptionTextSize);
    return font;
}

void SuurennusKangasLuokka::setKohde(platform::Window* window, KuvaMittaKangas* canvas)
{
    KohdeIkkuna = window;
    canvas_ = canvas;
}

KuvaMittaKangas* SuurennusKangasLuokka::kohdeKangas() const
{
    if (KohdeIkkuna.isNull() || KohdeIkkuna->isClosed()) return nullptr;
    return canvas_.data();
}

QImage SuurennusKangasLuokka::Kuva() const
{
    const KuvaMittaKangas* canvas = kohdeKangas();
    return canvas ? canvas->document()->wholePictureIfReady() : QImage();
}

void SuurennusKangasLuokka::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    PiirraKuva(g);
}

// A magnifier whose image window has gone draws nothing here; its window closes it on the next
// tick of its timer, never from inside a paint.
void SuurennusKangasLuokka::PiirraKuva(QPainter& g)
{
    const KuvaMittaKangas* k = kohdeKangas();
    if (!k) return;
    const QImage picture = Kuva();
    if (picture.isNull()) return;
    try {
        g.setFont(captionFont());

        MagnifierGeometry::Input in;
        in.viewWidth = width();
        in.viewHeight = height();
        in.pictureWidth = picture.width();
        in.pictureHeight = picture.height();
        in.drawnWidth = k->width() - k->tyhjaLeveys();
        in.drawnHeight = k->height() - k->tyhjaKorkeus();
        in.hoverX = k->KelluvaX();
        in.hoverY = k->KelluvaY();
        in.doubled = platform::Keyboard::altDown();
        const MagnifierGeometry::Result placed = MagnifierGeometry::compute(in);
        if (!placed.source.isEmpty()) g.drawImage(placed.target, picture, placed.source);

        const QString caption = in.doubled ? captionAtDoubleScale() : captionAtSingleScale();
        const double tw = QFontMetricsF(g.font()).horizontalAdvance(caption);
        const int h = height();
        g.fillRect(QRectF(0, h - (kCaptionTextSize + 3), tw + 6, kCaptionTextSize + 3), kCaptionBoxColour);
        g.setPen(kCaptionTextColour);
        g.drawText(QPointF(3, h - 3), caption);
    } catch (const std::exception&) {
        // This paint ends with what it has drawn; the next tick draws again.
    } catch (...) {
    }
}
