#include "canvas/KuvaMittaKangas.h"

#include "canvas/CropGeometry.h"
#include "canvas/PictureFit.h"
#include "canvas/SizeLabel.h"
#include "document/CropExport.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Numbers.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/Sharpen.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/RotatedText.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"
#include "services/BundlePictures.h"
#include "services/FileTypes1.h"
#include "services/Kielimoduli.h"
#include "services/SharedState.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Text size of the size labels, in points.
constexpr double kLabelTextSize = 11.0;
// A press nearer than this to an edge of the crop (canvas points) grabs it.
constexpr double kGrabDistance = 5.0;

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

// The save dialog of every crop writer. Returns the chosen file, or "" when cancelled; a confirmed
// choice becomes the application's last folder before anything is written. The file's name ends
// in one of suffixes, the extensions of the format that will be written.
QString chooseCropFile(const QString& suggestedName, const platform::FileType& filter, const QStringList& suffixes)
{
    SharedState* app = SharedState::current();
    QString startFolder = app ? app->ViimeksiAvattuKuvaKansio : QString();
    if (startFolder.isEmpty()) startFolder = platform::FileDialogs::picturesFolder();
    const QString title = Kielimoduli::kMenuTallenna();
    const QString chosen = platform::FileDialogs::chooseFileToSave(title, title, startFolder, suggestedName, filter, suffixes);
    if (chosen.isEmpty()) return QString();
    if (app) app->ViimeksiAvattuKuvaKansio = QFileInfo(chosen).absolutePath();
    return chosen;
}

// The backing scale factor of the frontmost image window; 0 when there is none.
double frontImageWindowScaleFactor()
{
    // The image window is the window that holds a canvas.
    for (QWidget* w : platform::WindowList::instance().windows()) {
        auto* window = qobject_cast<platform::Window*>(w);
        if (window && window->findChild<KuvaMittaKangas*>()) return window->backingScaleFactor();
    }
    return 0.0;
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

    // The scaled display copy of Kuva and its sharpened version, kept between paints. Both are
    // made again only when the picture or the drawn size changes.
    qint64 displayKey = 0;
    QSize displaySize;
    QImage displayPlain;
    QImage displaySharpened;

    // The display copies of a freshly imported picture, made on a worker thread while the window
    // opens: the first paint after an import then takes them instead of scaling and sharpening
    // itself. Used only when the paint draws the same picture at the same size.
    struct Prepared {
        qint64 key = 0;
        QSize size;
        qreal ratio = 1.0;
        std::future<std::pair<QImage, QImage>> copies; // plain, sharpened (null when sharpening failed)
    };
    std::unique_ptr<Prepared> prepared;
    static void prepareDisplayCopies(KuvaMittaKangas& c);
    // Starts making the copies of source for a fit at a pixel ratio; null when there is nothing to
    // draw or no thread to spare.
    static std::unique_ptr<Prepared> startDisplayCopies(const QImage& source, const PictureFit& fit, qreal ratio);
    // The copies made ahead of an import (see prepareDisplayCopiesAhead), taken by the first
    // import that prepares its own.
    static std::mutex& aheadMutex();
    static std::unique_ptr<Prepared>& preparedAhead();

    // Pictures for which the "cannot read" box has already been shown.
    QSet<qint64> reportedPictures;

    // The drawn size of the last fit, canvas points.
    PictureFit fit;

    static void drawEmptyHint(KuvaMittaKangas& c, QPainter& g);
    static void reportUnreadablePicture(KuvaMittaKangas& c);
    static SizeLabel::Units labelUnits(const KuvaMittaKangas& c);
    static void drawFittedPicture(KuvaMittaKangas& c, QPainter& g, std::int64_t drawW, std::int64_t drawH);
    static void moveGrabbedEdges(KuvaMittaKangas& c, std::int64_t x, std::int64_t y);
    // Shows a failed save: the fixed text, and the writer's own words under it.
    static void reportFailedWrite(const QString& text, const CropExport::Result& result);
    // "Failed to write tiff file " and the file's name, in the user's language.
    static QString failedTiffText(const QString& file);
};

KuvaMittaKangas::KuvaMittaKangas(QWidget* parent)
    : QWidget(parent), document_(new ImageDocument(this)), d(std::make_unique<Private>())
{
    // Transparent: the window's background shows in the empty strips.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(document_, &ImageDocument::pictureChanged, this, &KuvaMittaKangas::refit);
    // The screen shows what the document holds, also when an import leaves it without a picture.
    connect(document_, &ImageDocument::pictureChanged, this, &KuvaMittaKangas::Invalidate);
}

KuvaMittaKangas::~KuvaMittaKangas() = default;

void KuvaMittaKangas::Event_Open()
{
    document_->setResolution(300.0);
    Nayta_in = true;
    Nayta_cm = true;
    Nayta_px = true;
    Nayta_ppi = true;
    Nayta_pt = true;
}

// ---------------------------------------------------------------------------------------------
// Import

void KuvaMittaKangas::TuoKuva(const QString& file)
{
    OnCMYK = false;
    EditoiRajausta = false;
    NollaaRajauspisteet();
    TyhjennaPropertyt();
    if (file.isEmpty()) return;
    // The document decodes the file once and keeps the source's facts; a failure is logged there.
    // The first paint needs only a picture that covers the canvas: a large JPEG or TIFF arrives
    // reduced to that, and its whole picture follows while the window shows it.
    if (document_->import(file, displayArea(size(), devicePixelRatioF()))) {
        Private::prepareDisplayCopies(*this);
        Invalidate();
    }
}

std::unique_ptr<KuvaMittaKangas::Private::Prepared> KuvaMittaKangas::Private::startDisplayCopies(const QImage& source,
                                                                                                 const PictureFit& fit,
                                                                                                 qreal ratio)
{
    if (fit.drawW <= 0 || fit.drawH <= 0) return nullptr;
    auto prepared = std::make_unique<Prepared>();
    prepared->size = QSize(static_cast<int>(std::lround(fit.drawW * ratio)), static_cast<int>(std::lround(fit.drawH * ratio)));
    prepared->ratio = ratio;
    prepared->key = source.cacheKey();
    const QSize size = prepared->size;
    try {
        prepared->copies = std::async(std::launch::async, [source, size, ratio] {
            QImage plain = platform::ImageTransforms::as32Bit(source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            plain.setDevicePixelRatio(ratio);
            QImage sharpened;
            try {
                sharpened = platform::Sharpen::sharpen(plain, 0.0, 1.0);
                sharpened.setDevicePixelRatio(ratio);
            } catch (const std::exception&) {
                sharpened = QImage();
            }
            return std::make_pair(plain, sharpened);
        });
    } catch (const std::system_error&) {
        return nullptr; // no thread to spare: the paint makes the copies itself
    }
    return prepared;
}

std::mutex& KuvaMittaKangas::Private::aheadMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<KuvaMittaKangas::Private::Prepared>& KuvaMittaKangas::Private::preparedAhead()
{
    // Never destroyed: copies still being made when the program ends are not waited for.
    static auto* ahead = new std::unique_ptr<Prepared>();
    return *ahead;
}

void KuvaMittaKangas::prepareDisplayCopiesAhead(const QImage& displayPicture, const QSize& pictureSize,
                                                const QSize& canvasSize, qreal ratio)
{
    if (displayPicture.isNull() || pictureSize.isEmpty()) return;
    const PictureFit fit = PictureFit::compute(pictureSize.width(), pictureSize.height(), canvasSize.width(), canvasSize.height());
    std::unique_ptr<Private::Prepared> prepared = Private::startDisplayCopies(displayPicture, fit, ratio);
    if (!prepared) return;
    const std::lock_guard<std::mutex> lock(Private::aheadMutex());
    Private::preparedAhead() = std::move(prepared);
}

QSize KuvaMittaKangas::displayArea(const QSize& points, qreal ratio)
{
    return QSize(static_cast<int>(std::ceil(points.width() * ratio)), static_cast<int>(std::ceil(points.height() * ratio)));
}

void KuvaMittaKangas::discardDisplayCopiesAhead()
{
    std::unique_ptr<Private::Prepared> ahead;
    {
        const std::lock_guard<std::mutex> lock(Private::aheadMutex());
        ahead = std::move(Private::preparedAhead());
    }
}

void KuvaMittaKangas::Private::prepareDisplayCopies(KuvaMittaKangas& c)
{
    c.d->prepared.reset();
    const PictureFit& fit = c.d->fit;
    if (fit.drawW <= 0 || fit.drawH <= 0) return;
    const qreal ratio = c.devicePixelRatioF();
    const QImage source = c.document()->displayPicture();
    std::unique_ptr<Prepared> ahead;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex());
        ahead = std::move(preparedAhead());
    }
    const QSize size(static_cast<int>(std::lround(fit.drawW * ratio)), static_cast<int>(std::lround(fit.drawH * ratio)));
    if (ahead && ahead->key == source.cacheKey() && ahead->size == size && ahead->ratio == ratio) {
        c.d->prepared = std::move(ahead);
        return;
    }
    c.d->prepared = startDisplayCopies(source, fit, ratio);
}

void KuvaMittaKangas::TyhjennaPropertyt()
{
    document_->clearPicture();
    RajattuKuva = QImage();
    TiffKuvaRajattu.reset();
    KelluvaX = 0;
    KelluvaY = 0;
    AlkuperaistaKuvaaOnMuutettu = false;
    KuvanSuurennusMenossa = false;
    raahausMenossa = false;
    XalasSiirtyy = false;
    XylosSiirtyy = false;
    YalasSiirtyy = false;
    YylosSiirtyy = false;
}

void KuvaMittaKangas::NollaaRajauspisteet()
{
    Xalas = 0;
    Xylos = 0;
    Yalas = 0;
    Yylos = 0;
    document_->setCrop(PictureCrop());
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
    tyhjaLeveys = d->fit.tyhjaLeveys;
    tyhjaKorkeus = d->fit.tyhjaKorkeus;
    Prosentti = d->fit.prosentti;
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
    if (c.d->reportedPictures.contains(c.Kuva().cacheKey())) return;
    c.d->reportedPictures.insert(c.Kuva().cacheKey());
    QTimer::singleShot(0, &c, [] {
        platform::MessageBox::show(QStringLiteral("For some unknown reason Pikselora cannot read this file."));
    });
}

SizeLabel::Units KuvaMittaKangas::Private::labelUnits(const KuvaMittaKangas& c)
{
    SizeLabel::Units units;
    units.px = c.Nayta_px;
    units.in = c.Nayta_in;
    units.cm = c.Nayta_cm;
    units.pt = c.Nayta_pt;
    units.ppi = c.Nayta_ppi;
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

    if (raahausMenossa) {
        PiirraRaahausSuorakaide(g);
    } else if (Xalas < Xylos && Yalas < Yylos && !KuvanSuurennusMenossa) {
        PiirraRajattuSuorakaide(g);
    }
    if (EditoiRajausta && !KuvanSuurennusMenossa) PiirraSiirtokulmat(g);

    teravoitetaanKuva = false;
}

void KuvaMittaKangas::Private::drawFittedPicture(KuvaMittaKangas& c, QPainter& g, std::int64_t drawW, std::int64_t drawH)
{
    // A picture so thin that it truncates to nothing is not drawn (and not sharpened).
    if (drawW <= 0 || drawH <= 0) return;

    const qreal ratio = g.device() ? g.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(std::lround(drawW * ratio)), static_cast<int>(std::lround(drawH * ratio)));
    // What can be drawn now: the whole picture, or its reduced copy while the whole one decodes, as
    // long as that copy covers the drawn size (else the whole picture is waited for).
    ImageDocument* document = c.document();
    if (!document->wholePictureReady()) {
        const QImage& reduced = document->displayPicture();
        if (reduced.width() < pixels.width() || reduced.height() < pixels.height()) document->waitForWholePicture();
    }
    const QImage& source = document->displayPicture();
    if (c.d->prepared) {
        std::unique_ptr<Prepared> prepared = std::move(c.d->prepared);
        if (prepared->key == source.cacheKey() && prepared->size == pixels && prepared->ratio == ratio) {
            std::pair<QImage, QImage> copies = prepared->copies.get();
            c.d->displayPlain = copies.first;
            c.d->displaySharpened = copies.second;
            c.d->displayKey = source.cacheKey();
            c.d->displaySize = pixels;
        }
    }
    if (c.d->displayKey != source.cacheKey() || c.d->displaySize != pixels || c.d->displayPlain.isNull()) {
        c.d->displayPlain = platform::ImageTransforms::as32Bit(source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        c.d->displayPlain.setDevicePixelRatio(ratio);
        c.d->displaySharpened = QImage();
        c.d->displayKey = source.cacheKey();
        c.d->displaySize = pixels;
    }

    if (c.teravoitetaanKuva && frontImageWindowScaleFactor() <= 1.0) {
        if (c.d->displaySharpened.isNull()) {
            try {
                c.d->displaySharpened = platform::Sharpen::sharpen(c.d->displayPlain, 0.0, 1.0);
                c.d->displaySharpened.setDevicePixelRatio(ratio);
            } catch (const std::exception&) {
                // Sharpening is an embellishment: without it the plain copy is drawn.
                c.d->displaySharpened = QImage();
            }
        }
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
    if (Kuva().isNull()) return;
    drawOutline(g, Xalas, Yalas, Xylos - Xalas, Yylos - Yalas);
}

void KuvaMittaKangas::PiirraRajattuSuorakaide(QPainter& g)
{
    if (Kuva().isNull()) return;
    const double w = width();
    const double h = height();
    const double s = kLabelTextSize;

    const double cwx = CropGeometry::exactLength(Kuva().width(), width() - tyhjaLeveys, Xylos - Xalas);
    const double chx = CropGeometry::exactLength(Kuva().height(), height() - tyhjaKorkeus, Yylos - Yalas);
    const QString widthLabel = SizeLabel::build(platform::Numbers::truncate(cwx), cwx, dpiarvo(), Private::labelUnits(*this));
    const QString heightLabel = SizeLabel::build(platform::Numbers::truncate(chx), chx, dpiarvo(), Private::labelUnits(*this));

    const QFontMetricsF metrics(g.font());
    const double wh = metrics.horizontalAdvance(heightLabel);
    const double ww = metrics.horizontalAdvance(widthLabel);

    const double xa = static_cast<double>(Xalas);
    const double ya = static_cast<double>(Yalas);
    const double xy = static_cast<double>(Xylos);
    const double yy = static_cast<double>(Yylos);

    g.setPen(kCropColour);
    drawOutline(g, Xalas, Yalas, Xylos - Xalas, Yylos - Yalas);

    double labelY = std::trunc(ya - s);
    if (labelY - s <= 0.0) labelY = std::trunc(s + ya + 5.0);

    if (KaytaMaskia) {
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
    if (Kuva().isNull()) return;
    g.setPen(kCropColour);
    if (Xalas == Xylos || Yalas == Yylos) return;

    const double xa = static_cast<double>(Xalas);
    const double ya = static_cast<double>(Yalas);
    const double xy = static_cast<double>(Xylos);
    const double yy = static_cast<double>(Yylos);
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

    if (EditoiRajausta) {
        eroXalas = std::fabs(static_cast<double>(Xalas - x));
        eroXylos = std::fabs(static_cast<double>(Xylos - x));
        eroYalas = std::fabs(static_cast<double>(Yalas - y));
        eroYylos = std::fabs(static_cast<double>(Yylos - y));

        if (eroXalas == eroXylos && eroXalas < kGrabDistance) {
            XalasSiirtyy = true;
            XylosSiirtyy = true;
        } else if (eroXalas > eroXylos && eroXylos < kGrabDistance) {
            XylosSiirtyy = true;
        } else if (eroXalas < kGrabDistance) {
            XalasSiirtyy = true;
        }

        if (eroYalas == eroYylos && eroYalas < kGrabDistance) {
            YalasSiirtyy = true;
            YylosSiirtyy = true;
        } else if (eroYalas > eroYylos && eroYylos < kGrabDistance) {
            YylosSiirtyy = true;
        } else if (eroYalas < kGrabDistance) {
            YalasSiirtyy = true;
        }
    } else {
        Xalas = x;
        Yalas = y;
    }
    teravoitetaanKuva = false;
}

void KuvaMittaKangas::Private::moveGrabbedEdges(KuvaMittaKangas& c, std::int64_t x, std::int64_t y)
{
    // A moved edge stays on the drawn picture, as the corners of a new rectangle do: from the
    // canvas's left or top edge to the picture's right or bottom end.
    x = std::clamp<std::int64_t>(x, 0, std::max<std::int64_t>(0, c.width() - c.tyhjaLeveys));
    y = std::clamp<std::int64_t>(y, 0, std::max<std::int64_t>(0, c.height() - c.tyhjaKorkeus));
    if (c.XalasSiirtyy) c.Xalas = x;
    if (c.XylosSiirtyy) c.Xylos = x;
    if (c.YalasSiirtyy) c.Yalas = y;
    if (c.YylosSiirtyy) c.Yylos = y;
}

void KuvaMittaKangas::mouseMoveEvent(QMouseEvent* event)
{
    const std::int64_t x = event->x();
    const std::int64_t y = event->y();
    if (!d->pressed) {
        // Hovering: remembered for the magnifier, nothing is redrawn.
        KelluvaX = x;
        KelluvaY = y;
        return;
    }
    if (EditoiRajausta) {
        Private::moveGrabbedEdges(*this, x, y);
    } else {
        raahausMenossa = true;
        Xylos = x;
        Yylos = y;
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

    if (EditoiRajausta) {
        Private::moveGrabbedEdges(*this, x, y);
    } else {
        Xylos = x < 0 ? 0 : x;
        Yylos = y < 0 ? 0 : y;
        raahausMenossa = false;
        if (Xylos < Xalas) std::swap(Xylos, Xalas);
        if (Yylos < Yalas) std::swap(Yylos, Yalas);
        // Only the second corner is limited, to the right and bottom ends of the drawn picture.
        if (Xylos > width() - tyhjaLeveys) Xylos = width() - tyhjaLeveys;
        if (Yylos > height() - tyhjaKorkeus) Yylos = height() - tyhjaKorkeus;
    }

    XalasSiirtyy = false;
    XylosSiirtyy = false;
    YalasSiirtyy = false;
    YylosSiirtyy = false;
    teravoitetaanKuva = true;
    Invalidate();
    KorjaaRajauspisteetKoonMuutoksenJalkeen();
    if (Xalas < Xylos && Yalas < Yylos) EditoiRajausta = true;
}

void KuvaMittaKangas::KorjaaRajauspisteetKoonMuutoksenJalkeen()
{
    if (Kuva().isNull()) return;
    const std::int64_t drawnW = width() - tyhjaLeveys;
    const std::int64_t drawnH = height() - tyhjaKorkeus;
    PictureCrop crop;
    crop.firstX = CropGeometry::toPicturePixels(Xalas, drawnW, Kuva().width());
    crop.firstY = CropGeometry::toPicturePixels(Yalas, drawnH, Kuva().height());
    crop.secondX = CropGeometry::toPicturePixels(Xylos, drawnW, Kuva().width());
    crop.secondY = CropGeometry::toPicturePixels(Yylos, drawnH, Kuva().height());
    document_->setCrop(crop);
}

// The drawn picture spans the canvas less its empty strips, from the canvas's top-left corner; the
// picture-pixel corners scale by that span over the picture's size.
void KuvaMittaKangas::mapCropToCanvas()
{
    const int pw = pictureSize().width();
    const int ph = pictureSize().height();
    if (pw <= 0 || ph <= 0) return;
    const double spanX = static_cast<double>(width() - tyhjaLeveys) / pw;
    const double spanY = static_cast<double>(height() - tyhjaKorkeus) / ph;
    const PictureCrop& crop = document_->crop();
    Xalas = platform::Numbers::truncate(spanX * static_cast<double>(crop.firstX));
    Xylos = platform::Numbers::truncate(spanX * static_cast<double>(crop.secondX));
    Yalas = platform::Numbers::truncate(spanY * static_cast<double>(crop.firstY));
    Yylos = platform::Numbers::truncate(spanY * static_cast<double>(crop.secondY));
}

bool KuvaMittaKangas::hasSavableCrop() const
{
    return CropGeometry::isSavable(pictureSize().width(), pictureSize().height(), width() - tyhjaLeveys, height() - tyhjaKorkeus,
                                   Xalas, Yalas, Xylos, Yylos);
}

QRectF KuvaMittaKangas::cropInPicturePixels() const
{
    const CropGeometry::Source src = CropGeometry::source(Kuva().width(), Kuva().height(), width() - tyhjaLeveys,
                                                          height() - tyhjaKorkeus, Xalas, Yalas, Xylos, Yylos);
    return QRectF(src.x, src.y, src.width, src.height);
}

// ---------------------------------------------------------------------------------------------
// Crop picture and saving

void KuvaMittaKangas::TeeRajattuKuva()
{
    if (Kuva().isNull()) return;
    // A build that fails leaves no crop behind, so no writer can save an earlier one instead.
    RajattuKuva = QImage();
    if (TiffKuvaRajattu) TiffKuvaRajattu->pict = QImage();

    try {
        const QImage crop = CropExport::cropPicture(Kuva(), cropInPicturePixels());
        if (crop.isNull()) return;
        RajattuKuva = crop;
        if (!TiffKuvaRajattu) TiffKuvaRajattu = std::make_shared<platform::TiffPicture>();
        TiffKuvaRajattu->pict = RajattuKuva;
    } catch (const platform::NilObjectException&) {
        platform::MessageBox::show(QStringLiteral("Error NoE TeRaKu"));
    } catch (...) {
        // Every other failure leaves no crop, without a word.
    }
}

QString KuvaMittaKangas::PalautaKuvanExtensio() const
{
    if (OnTIFFkuva()) return QStringLiteral("tif");
    if (OnJPEGkuva()) return QStringLiteral("jpg");
    if (OnPNGkuva()) return QStringLiteral("png");
    return QStringLiteral("jpg");
}

void KuvaMittaKangas::Private::reportFailedWrite(const QString& text, const CropExport::Result& result)
{
    platform::MessageBox::show(text, result.error);
}

QString KuvaMittaKangas::Private::failedTiffText(const QString& file)
{
    return Kielimoduli::kVirheTiffinKirjoitus().arg(QFileInfo(file).fileName());
}

void KuvaMittaKangas::ExportRajattuKuva()
{
    if (RajattuKuva.isNull()) return;
    // PNG sources as PNG, every other source as JPEG; the file's name says which.
    const CropExport::Format format = OnPNGkuva() ? CropExport::Format::Png : CropExport::Format::Jpeg;
    const QStringList suffixes = CropExport::fileSuffixes(format, document_->facts());
    const QString file = chooseCropFile(Kielimoduli::kTekstiNimeton() + QLatin1Char('.') + suffixes.first(),
                                        FileTypes1::Kuvatiedosto(), suffixes);
    if (file.isEmpty()) return;

    const CropExport::Result result = CropExport::write(*document_, RajattuKuva, format, dpiarvo(), file);
    if (!result.written) Private::reportFailedWrite(Kielimoduli::kVirheTiedostonKirjoitus(), result);
}

void KuvaMittaKangas::TallennaTiffKuva()
{
    if (!TiffKuvaRajattu || TiffKuvaRajattu->pict.isNull()) return;
    const QStringList suffixes = CropExport::fileSuffixes(CropExport::Format::Tiff, document_->facts());
    const QString file = chooseCropFile(Kielimoduli::kTekstiNimeton() + QLatin1Char('.') + suffixes.first(),
                                        FileTypes1::ImageXTiff(), suffixes);
    if (file.isEmpty()) return;

    const CropExport::Result result =
        CropExport::write(*document_, TiffKuvaRajattu->pict, CropExport::Format::Tiff, dpiarvo(), file);
    if (!result.written) Private::reportFailedWrite(Private::failedTiffText(file), result);
}

void KuvaMittaKangas::ExportRajattuCGImageKuva()
{
    try {
        QImage image = RajattuKuva;
        const CropExport::Format format = CropExport::sourceTypeFormat(document_->facts());
        const bool greyscale = format == CropExport::Format::GreyTiff;
        if (greyscale) {
            // Made grey before the dialog, so that a crop that cannot be made grey ends the save
            // before anything is asked.
            if (RajattuKuva.isNull()) throw platform::NilObjectException(QStringLiteral("There is no crop picture."));
            image = platform::ImageTransforms::grayscale(RajattuKuva);
            if (image.isNull()) throw platform::NilObjectException(QStringLiteral("The crop could not be made grey."));
        }
        if (image.isNull()) return;

        // The name says what is written: ".tif" for a grey source, else the extension of the
        // source's type (an unknown type keeps the source's own extension, and its write fails).
        const QStringList suffixes = CropExport::fileSuffixes(format, document_->facts());
        const QString extension = suffixes.isEmpty() ? PalautaKuvanExtensio() : suffixes.first();
        const QString file =
            chooseCropFile(Kielimoduli::kTekstiNimeton() + QLatin1Char('.') + extension, FileTypes1::Kuvatiedosto(), suffixes);
        if (file.isEmpty()) return;

        const CropExport::Result result = CropExport::write(*document_, image, format, dpiarvo(), file);
        if (!result.written) {
            Private::reportFailedWrite(greyscale ? Private::failedTiffText(file) : Kielimoduli::kVirheTiedostonKirjoitus(),
                                       result);
        }
    } catch (const platform::NilObjectException&) {
        platform::MessageBox::show(QStringLiteral("Error NoE ExRaCGImKu"));
    } catch (...) {
        // Every other failure ends the save without a word.
    }
}
