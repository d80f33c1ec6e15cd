#include "canvas/KuvaMittaKangas.h"

#include "canvas/CropGeometry.h"
#include "canvas/DisplayCopies.h"
#include "canvas/PictureFit.h"
#include "canvas/SizeLabel.h"
#include "platform/base/Numbers.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/RotatedText.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"
#include "services/BundlePictures.h"
#include "services/Kielimoduli.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRectF>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Text size of the size labels, in points.
constexpr double kLabelTextSize = 11.0;
// A press nearer than this to an edge of the crop (canvas points) grabs it.
constexpr double kGrabDistance = 5.0;

// Which of a pair of opposite crop edges, at these distances from a press, the press grabs: both
// when they are equally near and near enough (as on a crop of no width), else the high one when it
// is the nearer and near enough, else the low one when it is near enough.
void grabEdges(double low, double high, bool* movesLow, bool* movesHigh)
{
    if (low == high && low < kGrabDistance) {
        *movesLow = true;
        *movesHigh = true;
    } else if (low > high && high < kGrabDistance) {
        *movesHigh = true;
    } else if (low < kGrabDistance) {
        *movesLow = true;
    }
}

// Colours. The label boxes and the mask are dark grey that lets the picture show through.
const QColor kHintColour(0x9F, 0x9F, 0x9F);
const QColor kLabelBoxColour(0x44, 0x44, 0x44, 0xFF - 0x44);
const QColor kLabelTextColour(0xFF, 0xFF, 0x00);
const QColor kCropColour(0x00, 0xFF, 0xFF);
const QColor kBlack(0x00, 0x00, 0x00);

// A face that the install provides (fonts-dejavu-core), so that the labels measure the same on
// every machine instead of depending on what the font configuration substitutes for a name.
QFont labelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(static_cast<int>(kLabelTextSize));
    return font;
}

QFont hintFont(double size)
{
    QFont font(QStringLiteral("Optima"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

// The backing scale factor of the frontmost image window; 0 when there is none.
double frontImageWindowScaleFactor()
{
    const platform::Window* window = platform::WindowList::instance().frontDocumentWindow();
    return window ? window->backingScaleFactor() : 0.0;
}

// Outline of a rectangle given by a corner and a signed width and height (canvas points). After
// turning a negative width or height round, it covers the pixel columns x .. x + w - 1 and the
// rows y .. y + h - 1; a rectangle with no width or no height is drawn as a line.
void drawOutline(QPainter& g, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    if (w == 0 && h == 0) return;
    if (w == 0 || h == 0) {
        g.drawLine(QPointF(x, y), QPointF(x + std::max<std::int64_t>(w - 1, 0), y + std::max<std::int64_t>(h - 1, 0)));
        return;
    }
    g.drawRect(QRectF(x, y, w - 1, h - 1));
}

void fillIfNotEmpty(QPainter& g, const QRectF& r, const QColor& colour)
{
    if (r.width() > 0 && r.height() > 0) g.fillRect(r, colour);
}

} // namespace

struct KuvaMittaKangas::Private {
    // A left-button gesture started on this canvas and has not ended yet.
    bool pressed = false;

    // The scaled display copy of the drawn picture and its sharpened version, kept between paints.
    // Both are made again only when the picture or the drawn size changes.
    qint64 displayKey = 0;
    QSize displaySize;
    QImage displayPlain;
    QImage displaySharpened;

    // The copies of a freshly imported picture, made in the background while the window opens: the
    // first paint after an import takes them instead of scaling and sharpening itself, when they
    // are ready by then.
    std::unique_ptr<DisplayCopies::Job> prepared;
    // The last paint drew the reduced picture of an import enlarged, because the whole one had not
    // arrived yet, and whether it was to be sharpened.
    bool drewEnlargedCopy = false;
    bool enlargedCopySharpened = false;
    static void prepareDisplayCopies(KuvaMittaKangas& c);

    // Pictures for which the "cannot read" box has already been shown.
    QSet<qint64> reportedPictures;

    // The drawn size of the last fit, canvas points.
    PictureFit fit;

    static void drawEmptyHint(KuvaMittaKangas& c, QPainter& g);
    static void reportUnreadablePicture(KuvaMittaKangas& c);
    static SizeLabel::Units labelUnits(const KuvaMittaKangas& c);
    static void drawFittedPicture(KuvaMittaKangas& c, QPainter& g, std::int64_t drawW, std::int64_t drawH);
    static void moveGrabbedEdges(KuvaMittaKangas& c, std::int64_t x, std::int64_t y);
};

KuvaMittaKangas::KuvaMittaKangas(ImageDocument* document, QWidget* parent)
    : QWidget(parent), document_(document), d(std::make_unique<Private>())
{
    Q_ASSERT(document_);
    // Transparent: the window's background shows in the empty strips.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(document_, &ImageDocument::pictureChanged, this, &KuvaMittaKangas::refit);
    // The screen shows what the document holds, also when an import leaves it without a picture.
    connect(document_, &ImageDocument::pictureChanged, this, &KuvaMittaKangas::Invalidate);
    // The whole picture behind a reduced first look: drawn as soon as it is held.
    connect(document_, &ImageDocument::wholePictureArrived, this, &KuvaMittaKangas::wholePictureArrived);
    // The labels give sizes at the ppi: a picture is drawn again when it changes.
    connect(document_, &ImageDocument::resolutionChanged, this, [this] {
        if (hasPicture()) Invalidate();
    });
    connect(document_, &ImageDocument::cropChanged, this, &KuvaMittaKangas::cropChangedInDocument);
    // The crop's area is what the tool's corners cover at the current fit.
    document_->setCropMeasure(this, [this] { return cropInPicturePixels(); });
}

KuvaMittaKangas::~KuvaMittaKangas() = default;

void KuvaMittaKangas::Event_Open()
{
    document_->setResolution(300.0);
    units_.in = true;
    units_.cm = true;
    units_.px = true;
    units_.ppi = true;
    units_.pt = true;
}

void KuvaMittaKangas::setUnit(bool Units::*unit, bool on)
{
    if (units_.*unit == on) return;
    units_.*unit = on;
    // The labels change: a picture is drawn again, sharpened.
    if (hasPicture()) {
        sharpen_ = true;
        Invalidate();
    }
}

void KuvaMittaKangas::setNayta_px(bool on) { setUnit(&Units::px, on); }
void KuvaMittaKangas::setNayta_in(bool on) { setUnit(&Units::in, on); }
void KuvaMittaKangas::setNayta_cm(bool on) { setUnit(&Units::cm, on); }
void KuvaMittaKangas::setNayta_pt(bool on) { setUnit(&Units::pt, on); }
void KuvaMittaKangas::setNayta_ppi(bool on) { setUnit(&Units::ppi, on); }

void KuvaMittaKangas::setKaytaMaskia(bool on)
{
    if (mask_ == on) return;
    mask_ = on;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Import

void KuvaMittaKangas::TuoKuva(const QString& file)
{
    onCmyk_ = false;
    tool_.editing = false;
    NollaaRajauspisteet();
    TyhjennaPropertyt();
    if (file.isEmpty()) return;
    // The document decodes the file once and keeps the source's facts; a failure is logged there.
    // The first paint needs only a picture that covers the canvas: a large JPEG or TIFF arrives
    // reduced to that, and its whole picture follows while the window shows it.
    // The new picture is drawn sharpened.
    sharpen_ = true;
    if (document_->import(file, displayArea(size(), devicePixelRatioF()))) Private::prepareDisplayCopies(*this);
}

QSize KuvaMittaKangas::displayArea(const QSize& points, qreal ratio)
{
    return QSize(static_cast<int>(std::ceil(points.width() * ratio)), static_cast<int>(std::ceil(points.height() * ratio)));
}

void KuvaMittaKangas::Private::prepareDisplayCopies(KuvaMittaKangas& c)
{
    c.d->prepared.reset();
    const PictureFit& fit = c.d->fit;
    if (fit.drawW <= 0 || fit.drawH <= 0) return;
    const qreal ratio = c.devicePixelRatioF();
    const QImage& source = c.document()->displayPicture();
    c.d->prepared = DisplayCopies::takeAhead(source, DisplayCopies::devicePixels(fit, ratio), ratio);
    if (!c.d->prepared) c.d->prepared = DisplayCopies::start(source, fit, ratio);
}

void KuvaMittaKangas::TyhjennaPropertyt()
{
    document_->clearPicture();
    hoverX_ = 0;
    hoverY_ = 0;
    pictureModified_ = false;
    resizing_ = false;
    tool_.rubberBand = false;
    tool_.moves = CropTool::Edges();
}

void KuvaMittaKangas::NollaaRajauspisteet()
{
    tool_.xalas = 0;
    tool_.xylos = 0;
    tool_.yalas = 0;
    tool_.yylos = 0;
    writeCrop(PictureCrop());
}

void KuvaMittaKangas::endCrop()
{
    tool_.editing = false;
    NollaaRajauspisteet();
    if (hasPicture()) {
        sharpen_ = true;
        Invalidate();
    }
}

void KuvaMittaKangas::wholePictureArrived()
{
    // A paint that had only a reduced copy too small for the drawn size drew it enlarged: the whole
    // picture takes its place, as sharp as that paint was meant to be.
    if (!d->drewEnlargedCopy) return;
    d->drewEnlargedCopy = false;
    sharpen_ = sharpen_ || d->enlargedCopySharpened;
    Invalidate();
}

void KuvaMittaKangas::setCropCorners(std::int64_t xalas, std::int64_t yalas, std::int64_t xylos, std::int64_t yylos)
{
    tool_.xalas = xalas;
    tool_.yalas = yalas;
    tool_.xylos = xylos;
    tool_.yylos = yylos;
    KorjaaRajauspisteetKoonMuutoksenJalkeen();
    Invalidate();
}

void KuvaMittaKangas::writeCrop(const PictureCrop& crop)
{
    tool_.standsFor = crop;
    document_->setCrop(crop);
}

void KuvaMittaKangas::cropChangedInDocument()
{
    // The tool's corners stand for the document's crop (this canvas wrote it from them).
    if (document_->crop() == tool_.standsFor) return;
    // Another crop (a turn forgets the crop): the corners follow it at the current fit.
    if (document_->crop().isEmpty()) tool_.clearCorners();
    else mapCropToCanvas();
    tool_.standsFor = document_->crop();
    update();
}

void KuvaMittaKangas::resizeStarted()
{
    sharpen_ = false;
    resizing_ = true;
}

void KuvaMittaKangas::resizeFinished()
{
    // The corners follow the document's crop at the new fit; a save cuts what they now cover, as
    // they are drawn (the document measures its crop's area through cropInPicturePixels).
    mapCropToCanvas();
    resizing_ = false;
    sharpen_ = true;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Fit

void KuvaMittaKangas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refit();
}

void KuvaMittaKangas::refit()
{
    // The whole picture's size, known before its every pixel is.
    const QSize picture = document_->pictureSize();
    // Without pixels there is nothing to fit: the last fit stays.
    if (picture.width() <= 0 || picture.height() < 1) return;
    d->fit = PictureFit::compute(picture.width(), picture.height(), width(), height());
    tyhjaLeveys_ = d->fit.tyhjaLeveys;
    tyhjaKorkeus_ = d->fit.tyhjaKorkeus;
    prosentti_ = d->fit.prosentti;
}

// ---------------------------------------------------------------------------------------------
// Painting

void KuvaMittaKangas::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    if (!document_->hasPicture()) {
        Private::drawEmptyHint(*this, g);
        return;
    }
    PiirraKuva(g);
}

void KuvaMittaKangas::Private::drawEmptyHint(KuvaMittaKangas& c, QPainter& g)
{
    const double w = c.width();
    const double h = c.height();
    g.setPen(kHintColour);
    g.setFont(hintFont(w / 30.0));
    g.drawText(QPointF(w / 7.0, h - h / 7.0), Kielimoduli::kTekstiVedaJaTiputa());

    const QImage hint = TiputaKuvaV2();
    if (!hint.isNull()) {
        const double pw = hint.width();
        const double ph = hint.height();
        g.setRenderHint(QPainter::SmoothPixmapTransform, true);
        g.drawImage(QRectF(w / 2.0 - pw / 4.0, h / 2.0 - ph / 4.0, pw / 2.0, ph / 2.0), hint);
    }

    g.setFont(hintFont(w / 60.0));
    const QString dash = QStringLiteral("\u2013 ");
    g.drawText(QPointF(w / 6.0 + w / 2.0, h / 2.0 - w / 90.0), dash + Kielimoduli::kMustaValkoVarimalli());
    g.drawText(QPointF(w / 6.0 + w / 2.0, h / 2.0 + w / 90.0), dash + Kielimoduli::kRGBvarimalli());
}

void KuvaMittaKangas::Private::reportUnreadablePicture(KuvaMittaKangas& c)
{
    // Shown once per picture and outside the paint, so that the repaint after its dismissal
    // cannot raise it again.
    if (c.d->reportedPictures.contains(c.document()->displayPicture().cacheKey())) return;
    c.d->reportedPictures.insert(c.document()->displayPicture().cacheKey());
    QTimer::singleShot(0, &c, [] {
        platform::MessageBox::show(QStringLiteral("For some unknown reason Pikselora cannot read this file."));
    });
}

SizeLabel::Units KuvaMittaKangas::Private::labelUnits(const KuvaMittaKangas& c)
{
    SizeLabel::Units units;
    units.px = c.units_.px;
    units.in = c.units_.in;
    units.cm = c.units_.cm;
    units.pt = c.units_.pt;
    units.ppi = c.units_.ppi;
    return units;
}

void KuvaMittaKangas::PiirraKuva(QPainter& g)
{
    // The labels give the whole picture's size, also while only its reduced copy is held.
    const std::int64_t picW = document_->pictureSize().width();
    const std::int64_t picH = document_->pictureSize().height();
    if (picW <= 0 || picH < 1) {
        Private::reportUnreadablePicture(*this);
        return;
    }

    // The fit was worked out when the size or the picture last changed.
    const PictureFit& fit = d->fit;
    const QString widthLabel = SizeLabel::build(picW, static_cast<double>(picW), dpiarvo(), Private::labelUnits(*this));
    const QString heightLabel = SizeLabel::build(picH, static_cast<double>(picH), dpiarvo(), Private::labelUnits(*this));

    g.setFont(labelFont());
    const QFontMetricsF metrics(g.font());
    const double ww = metrics.horizontalAdvance(widthLabel);
    const double wh = metrics.horizontalAdvance(heightLabel);
    const double s = kLabelTextSize;
    const double drawW = static_cast<double>(fit.drawW);
    const double drawH = static_cast<double>(fit.drawH);

    Private::drawFittedPicture(*this, g, fit.drawW, fit.drawH);

    g.fillRect(QRectF((drawW + 20.0) / 2.0 - ww / 2.0 - 3.0, 5.0, ww + 6.0, s + 3.0), kLabelBoxColour);
    g.fillRect(QRectF(3.0, drawH / 2.0 - wh / 2.0 - 3.0, s + 3.0, wh + 6.0), kLabelBoxColour);

    // Each text is centred across its box by the font's own ascent and descent, so that a face with
    // a taller line box still stands inside the box.
    const double lineHeight = metrics.ascent() + metrics.descent();
    const double baseline = 5.0 + (s + 3.0 - lineHeight) / 2.0 + metrics.ascent();
    const double turnedLeft = 3.0 + (s + 3.0 - metrics.height()) / 2.0;
    g.setPen(kLabelTextColour);
    g.drawText(QPointF((drawW + 20.0) / 2.0 - ww / 2.0, baseline), widthLabel);
    platform::RotatedText::draw(g, heightLabel, turnedLeft, std::trunc(drawH / 2.0 - wh / 2.0), 270.0);

    g.setPen(kBlack);

    if (tool_.rubberBand) {
        PiirraRaahausSuorakaide(g);
    } else if (tool_.xalas < tool_.xylos && tool_.yalas < tool_.yylos && !resizing_) {
        PiirraRajattuSuorakaide(g);
    }
    if (tool_.editing && !resizing_) PiirraSiirtokulmat(g);

    sharpen_ = false;
}

void KuvaMittaKangas::Private::drawFittedPicture(KuvaMittaKangas& c, QPainter& g, std::int64_t drawW, std::int64_t drawH)
{
    // A picture so thin that it truncates to nothing is not drawn (and not sharpened).
    if (drawW <= 0 || drawH <= 0) return;

    const qreal ratio = g.device() ? g.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(std::lround(drawW * ratio)), static_cast<int>(std::lround(drawH * ratio)));
    // What the document has now: the whole picture, or its reduced copy while the whole one
    // decodes, enlarged when it does not cover the drawn size. The whole picture's arrival draws
    // again.
    const ImageDocument* document = c.document();
    const QImage& source = document->displayPicture();
    c.d->drewEnlargedCopy = !document->wholePictureReady()
                            && (source.width() < pixels.width() || source.height() < pixels.height());
    c.d->enlargedCopySharpened = c.d->drewEnlargedCopy && c.sharpen_;
    if (c.d->prepared) {
        // Copies still being made are not waited for: the paint makes its own.
        const std::unique_ptr<DisplayCopies::Job> prepared = std::move(c.d->prepared);
        if (!prepared->ready()) {
            prepared->drop();
        } else if (prepared->serves(source, pixels, ratio)) {
            const DisplayCopies::Copies copies = prepared->take();
            c.d->displayPlain = copies.plain;
            c.d->displaySharpened = copies.sharpened;
            c.d->displayKey = source.cacheKey();
            c.d->displaySize = pixels;
        }
    }
    if (c.d->displayKey != source.cacheKey() || c.d->displaySize != pixels || c.d->displayPlain.isNull()) {
        c.d->displayPlain = DisplayCopies::scaled(source, pixels, ratio);
        c.d->displaySharpened = QImage();
        c.d->displayKey = source.cacheKey();
        c.d->displaySize = pixels;
    }

    if (c.sharpen_ && frontImageWindowScaleFactor() <= 1.0) {
        if (c.d->displaySharpened.isNull()) c.d->displaySharpened = DisplayCopies::sharpened(c.d->displayPlain, ratio);
        if (!c.d->displaySharpened.isNull()) {
            g.drawImage(QPointF(0.0, 0.0), c.d->displaySharpened);
            return;
        }
    }
    g.drawImage(QPointF(0.0, 0.0), c.d->displayPlain);
}

// ---------------------------------------------------------------------------------------------
// Crop overlay

void KuvaMittaKangas::PiirraRaahausSuorakaide(QPainter& g)
{
    if (!hasPicture()) return;
    drawOutline(g, tool_.xalas, tool_.yalas, tool_.xylos - tool_.xalas, tool_.yylos - tool_.yalas);
}

void KuvaMittaKangas::PiirraRajattuSuorakaide(QPainter& g)
{
    if (!hasPicture()) return;
    const double w = width();
    const double h = height();
    const double s = kLabelTextSize;

    const double cwx = CropGeometry::exactLength(pictureSize().width(), width() - tyhjaLeveys_, tool_.xylos - tool_.xalas);
    const double chx = CropGeometry::exactLength(pictureSize().height(), height() - tyhjaKorkeus_, tool_.yylos - tool_.yalas);
    const QString widthLabel = SizeLabel::build(platform::Numbers::truncate(cwx), cwx, dpiarvo(), Private::labelUnits(*this));
    const QString heightLabel = SizeLabel::build(platform::Numbers::truncate(chx), chx, dpiarvo(), Private::labelUnits(*this));

    const QFontMetricsF metrics(g.font());
    const double wh = metrics.horizontalAdvance(heightLabel);
    const double ww = metrics.horizontalAdvance(widthLabel);

    const double xa = static_cast<double>(tool_.xalas);
    const double ya = static_cast<double>(tool_.yalas);
    const double xy = static_cast<double>(tool_.xylos);
    const double yy = static_cast<double>(tool_.yylos);

    g.setPen(kCropColour);
    drawOutline(g, tool_.xalas, tool_.yalas, tool_.xylos - tool_.xalas, tool_.yylos - tool_.yalas);

    double labelY = std::trunc(ya - s);
    if (labelY - s <= 0.0) labelY = std::trunc(s + ya + 5.0);

    if (mask_) {
        fillIfNotEmpty(g, QRectF(0.0, 0.0, w, ya), kLabelBoxColour);
        fillIfNotEmpty(g, QRectF(0.0, ya, xa, yy - ya), kLabelBoxColour);
        fillIfNotEmpty(g, QRectF(xy, ya, w - xy, yy - ya), kLabelBoxColour);
        fillIfNotEmpty(g, QRectF(0.0, yy, w, h - yy), kLabelBoxColour);
    }

    g.fillRect(QRectF(xa + (xy - xa) / 2.0 - ww / 2.0 - 3.0, labelY - s, ww + 6.0, s + 5.0), kLabelBoxColour);
    g.setPen(kCropColour);
    g.drawText(QPointF(xa + (xy - xa) / 2.0 - ww / 2.0, labelY), widthLabel);

    double labelX = std::trunc(xa - s - 10.0);
    if (labelX <= 0.0) labelX = xa + 5.0;

    g.fillRect(QRectF(labelX - 1.0, ya + (yy - ya) / 2.0 - wh / 2.0 - 3.0, s + 5.0, wh + 6.0), kLabelBoxColour);
    g.setPen(kCropColour);
    platform::RotatedText::draw(g, heightLabel, labelX, std::trunc(ya + (yy - ya) / 2.0 - wh / 2.0), 270.0);

    g.setPen(kBlack);
}

void KuvaMittaKangas::PiirraSiirtokulmat(QPainter& g)
{
    if (!hasPicture()) return;
    g.setPen(kCropColour);
    if (tool_.xalas == tool_.xylos || tool_.yalas == tool_.yylos) return;

    const double xa = static_cast<double>(tool_.xalas);
    const double ya = static_cast<double>(tool_.yalas);
    const double xy = static_cast<double>(tool_.xylos);
    const double yy = static_cast<double>(tool_.yylos);
    const double mx = xa + (xy - xa) / 2.0;
    const double my = ya + (yy - ya) / 2.0;
    const QPointF corners[] = {
        {xa - 4.0, ya - 4.0}, // top-left
        {xy - 5.0, yy - 5.0}, // bottom-right
        {xa - 4.0, yy - 5.0}, // bottom-left
        {xy - 5.0, ya - 4.0}, // top-right
        {mx - 4.0, ya - 4.0}, // top middle
        {mx - 4.0, yy - 4.0}, // bottom middle
        {xa - 4.0, my - 4.0}, // left middle
        {xy - 4.0, my - 4.0}, // right middle
    };

    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(Qt::NoPen);
    g.setBrush(kCropColour);
    for (const QPointF& topLeft : corners) g.drawEllipse(QRectF(topLeft, QSizeF(9.0, 9.0)));
    g.restore();
}

// ---------------------------------------------------------------------------------------------
// Crop selection

void KuvaMittaKangas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    d->pressed = true;
    const std::int64_t x = event->x();
    const std::int64_t y = event->y();

    if (tool_.editing) {
        tool_.distances.xalas = std::fabs(static_cast<double>(tool_.xalas - x));
        tool_.distances.xylos = std::fabs(static_cast<double>(tool_.xylos - x));
        tool_.distances.yalas = std::fabs(static_cast<double>(tool_.yalas - y));
        tool_.distances.yylos = std::fabs(static_cast<double>(tool_.yylos - y));

        grabEdges(tool_.distances.xalas, tool_.distances.xylos, &tool_.moves.xalas, &tool_.moves.xylos);
        grabEdges(tool_.distances.yalas, tool_.distances.yylos, &tool_.moves.yalas, &tool_.moves.yylos);
    } else {
        tool_.xalas = x;
        tool_.yalas = y;
    }
    sharpen_ = false;
}

void KuvaMittaKangas::Private::moveGrabbedEdges(KuvaMittaKangas& c, std::int64_t x, std::int64_t y)
{
    // A moved edge stays on the drawn picture, as the corners of a new rectangle do: from the
    // canvas's left or top edge to the picture's right or bottom end.
    x = std::clamp<std::int64_t>(x, 0, std::max<std::int64_t>(0, c.width() - c.tyhjaLeveys_));
    y = std::clamp<std::int64_t>(y, 0, std::max<std::int64_t>(0, c.height() - c.tyhjaKorkeus_));
    if (c.tool_.moves.xalas) c.tool_.xalas = x;
    if (c.tool_.moves.xylos) c.tool_.xylos = x;
    if (c.tool_.moves.yalas) c.tool_.yalas = y;
    if (c.tool_.moves.yylos) c.tool_.yylos = y;
}

void KuvaMittaKangas::mouseMoveEvent(QMouseEvent* event)
{
    const std::int64_t x = event->x();
    const std::int64_t y = event->y();
    if (!d->pressed) {
        // Hovering: remembered for the magnifier, nothing is redrawn.
        hoverX_ = x;
        hoverY_ = y;
        return;
    }
    if (tool_.editing) {
        Private::moveGrabbedEdges(*this, x, y);
    } else {
        tool_.rubberBand = true;
        tool_.xylos = x;
        tool_.yylos = y;
    }
    Invalidate();
}

void KuvaMittaKangas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d->pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    d->pressed = false;
    const std::int64_t x = event->x();
    const std::int64_t y = event->y();

    if (tool_.editing) {
        Private::moveGrabbedEdges(*this, x, y);
    } else {
        tool_.xylos = x < 0 ? 0 : x;
        tool_.yylos = y < 0 ? 0 : y;
        tool_.rubberBand = false;
        if (tool_.xylos < tool_.xalas) std::swap(tool_.xylos, tool_.xalas);
        if (tool_.yylos < tool_.yalas) std::swap(tool_.yylos, tool_.yalas);
        // Only the second corner is limited, to the right and bottom ends of the drawn picture.
        if (tool_.xylos > width() - tyhjaLeveys_) tool_.xylos = width() - tyhjaLeveys_;
        if (tool_.yylos > height() - tyhjaKorkeus_) tool_.yylos = height() - tyhjaKorkeus_;
    }

    tool_.moves.xalas = false;
    tool_.moves.xylos = false;
    tool_.moves.yalas = false;
    tool_.moves.yylos = false;
    sharpen_ = true;
    Invalidate();
    KorjaaRajauspisteetKoonMuutoksenJalkeen();
    if (tool_.xalas < tool_.xylos && tool_.yalas < tool_.yylos) tool_.editing = true;
}

void KuvaMittaKangas::KorjaaRajauspisteetKoonMuutoksenJalkeen()
{
    if (!hasPicture()) return;
    const std::int64_t drawnW = width() - tyhjaLeveys_;
    const std::int64_t drawnH = height() - tyhjaKorkeus_;
    PictureCrop crop;
    crop.firstX = CropGeometry::toPicturePixels(tool_.xalas, drawnW, pictureSize().width());
    crop.firstY = CropGeometry::toPicturePixels(tool_.yalas, drawnH, pictureSize().height());
    crop.secondX = CropGeometry::toPicturePixels(tool_.xylos, drawnW, pictureSize().width());
    crop.secondY = CropGeometry::toPicturePixels(tool_.yylos, drawnH, pictureSize().height());
    writeCrop(crop);
}

// The drawn picture spans the canvas less its empty strips, from the canvas's top-left corner; the
// picture-pixel corners scale by that span over the picture's size.
void KuvaMittaKangas::mapCropToCanvas()
{
    const int pw = pictureSize().width();
    const int ph = pictureSize().height();
    if (pw <= 0 || ph <= 0) return;
    const double spanX = static_cast<double>(width() - tyhjaLeveys_) / pw;
    const double spanY = static_cast<double>(height() - tyhjaKorkeus_) / ph;
    const PictureCrop& crop = document_->crop();
    tool_.xalas = platform::Numbers::truncate(spanX * static_cast<double>(crop.firstX));
    tool_.xylos = platform::Numbers::truncate(spanX * static_cast<double>(crop.secondX));
    tool_.yalas = platform::Numbers::truncate(spanY * static_cast<double>(crop.firstY));
    tool_.yylos = platform::Numbers::truncate(spanY * static_cast<double>(crop.secondY));
}

bool KuvaMittaKangas::hasSavableCrop() const
{
    return CropGeometry::isSavable(pictureSize().width(), pictureSize().height(), width() - tyhjaLeveys_, height() - tyhjaKorkeus_,
                                   tool_.xalas, tool_.yalas, tool_.xylos, tool_.yylos);
}

QRectF KuvaMittaKangas::cropInPicturePixels() const
{
    const CropGeometry::Source src = CropGeometry::source(pictureSize().width(), pictureSize().height(), width() - tyhjaLeveys_,
                                                          height() - tyhjaKorkeus_, tool_.xalas, tool_.yalas, tool_.xylos, tool_.yylos);
    return QRectF(src.x, src.y, src.width, src.height);
}
