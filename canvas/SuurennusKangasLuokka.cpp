#include "canvas/SuurennusKangasLuokka.h"

#include "canvas/MagnifierGeometry.h"
#include "platform/shell/Screens.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <exception>
#include <utility>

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

SuurennusKangasLuokka::~SuurennusKangasLuokka() = default;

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

void SuurennusKangasLuokka::setKohde(platform::Window* window, ImageDocument* document, std::function<Aim()> aim)
{
    disconnect(pictureChanged_);
    disconnect(wholePictureArrived_);
    window_ = window;
    document_ = window ? document : nullptr;
    aim_ = window ? std::move(aim) : std::function<Aim()>();
    if (document_) {
        // A new or turned picture, and the whole picture behind a reduced first look, show at once.
        pictureChanged_ = connect(document_, &ImageDocument::pictureChanged, this, qOverload<>(&QWidget::update));
        wholePictureArrived_ = connect(document_, &ImageDocument::wholePictureArrived, this, qOverload<>(&QWidget::update));
    }
    update();
}

bool SuurennusKangasLuokka::hasKohde() const
{
    return !window_.isNull() && !window_->isClosed() && !document_.isNull();
}

QImage SuurennusKangasLuokka::Kuva() const
{
    return hasKohde() ? document_->wholePictureIfReady() : QImage();
}

void SuurennusKangasLuokka::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    PiirraKuva(g);
}

// A magnifier whose image window has gone draws nothing here; its window closes it on the next
// tick of its timer, never from inside a paint. Nothing here waits: while the document's whole
// picture is still decoding only the caption is drawn, and the picture follows on its arrival.
void SuurennusKangasLuokka::PiirraKuva(QPainter& g)
{
    if (!hasKohde() || !document_->hasPicture()) return;
    try {
        g.setFont(captionFont());
        const bool doubled = platform::Keyboard::altDown();
        const QImage picture = Kuva();
        if (!picture.isNull()) {
            const Aim aim = aim_ ? aim_() : Aim();
            MagnifierGeometry::Input in;
            in.viewWidth = width();
            in.viewHeight = height();
            in.pictureWidth = picture.width();
            in.pictureHeight = picture.height();
            in.drawnWidth = aim.drawn.width();
            in.drawnHeight = aim.drawn.height();
            in.hoverX = aim.hover.x();
            in.hoverY = aim.hover.y();
            in.doubled = doubled;
            const MagnifierGeometry::Result placed = MagnifierGeometry::compute(in);
            if (!placed.source.isEmpty()) g.drawImage(placed.target, picture, placed.source);
        }
        drawCaption(g, doubled);
    } catch (const std::exception&) {
        // This paint ends with what it has drawn; the next tick draws again.
    } catch (...) {
    }
}

void SuurennusKangasLuokka::drawCaption(QPainter& g, bool doubled)
{
    const QString caption = doubled ? captionAtDoubleScale() : captionAtSingleScale();
    const double tw = QFontMetricsF(g.font()).horizontalAdvance(caption);
    const int h = height();
    g.fillRect(QRectF(0, h - (kCaptionTextSize + 3), tw + 6, kCaptionTextSize + 3), kCaptionBoxColour);
    g.setPen(kCaptionTextColour);
    g.drawText(QPointF(3, h - 3), caption);
}
