/*
 * Paints the camera summary strip. piirros turns the fields into a layout of texts at fixed
 * positions, plus an optional fraction bar and compass, without painting anything. paintEvent
 * draws that layout and records the GPS text's width, which overGpsText uses to decide whether a
 * press or a context-menu request falls on that text. That text's context menu copies the
 * coordinates to the clipboard. Every setter goes through change, which repaints only when the
 * value differs.
 */
#include "info/EfixTietoKangasLuokka.h"

#include "platform/base/NumberFormat.h"
#include "services/Kielimoduli.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kTextSize = 10;
constexpr int kCompassTextSize = 7;
// Used only for the type-mismatch warning; every other text takes the palette's window-text colour
// at paint time.
const QColor kWarningColour(0xB0, 0x00, 0x00);

// [a]: a width truncated toward zero.
int whole(double width)
{
    // 37.8 becomes 37; every measured width goes through this before it is used as a position.
    return static_cast<int>(width);
}

} // namespace

EfixTietoKangasLuokka::EfixTietoKangasLuokka(QWidget* parent) : QWidget(parent)
{
    // The strip paints no background, only its texts and drawings over what lies behind it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

QFont EfixTietoKangasLuokka::font(int pixelSize)
{
    // Bold at a pixel size, not a point size; the style hint picks a sans-serif face where the
    // named family is missing.
    QFont f(QStringLiteral("Lucida Grande"));
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    f.setPixelSize(pixelSize);
    return f;
}

EfixTietoKangasLuokka::Piirros EfixTietoKangasLuokka::piirros() const
{
    Piirros p;
    const QFontMetricsF fm(font(kTextSize));
    // An invalid QColor here means the palette's text colour, chosen in paintEvent.
    auto add = [&](const QString& text, double x, double y) { p.texts.push_back(Teksti{text, QPointF(x, y), kTextSize, QColor()}); };

    if (!FLuku_.isEmpty()) add(QStringLiteral("ƒ ") + FLuku_, 10, 22);

    // value() gives an empty text past the end, so a list shorter than three entries is no
    // fraction; when the flag is true, at(0) is in range.
    const bool fraction = !SuljinNopeus_.value(1).isEmpty() && !SuljinNopeus_.value(2).isEmpty();
    int n = 0;
    if (fraction) {
        const QString& s0 = SuljinNopeus_.at(0);
        const int w0 = s0.isEmpty() ? 0 : whole(fm.horizontalAdvance(s0));
        const int w1 = whole(fm.horizontalAdvance(SuljinNopeus_.at(1)));
        const int w2 = whole(fm.horizontalAdvance(SuljinNopeus_.at(2)));
        if (!s0.isEmpty()) add(s0, 55, 21);
        // The numerator is centred over the denominator: with w0 0, w1 8 and w2 20 it starts at 58
        // + 10 - 4 = 64.
        add(SuljinNopeus_.at(1), (w0 + 58) + w2 / 2.0 - w1 / 2.0, 15);
        add(SuljinNopeus_.at(2), w0 + 58, 30);
        p.fractionBar = true;
        p.barFrom = QPointF(w0 + 58, 18);
        p.barTo = QPointF(w0 + 58 + w2, 18);
        add(QStringLiteral("sec"), w0 + 58 + w2 + 2, 21);
        // The x for the exposure and ISO text, 13 points past the end of "sec": with w0 0, w2 20
        // and "sec" 18 wide, 18 + 58 + 0 + 20 + 13 = 109. Without a fraction n stays 0 and that
        // text goes to 120.
        n = whole(fm.horizontalAdvance(QStringLiteral("sec")) + 58 + w0 + w2 + 13);
    }

    if (ExposureBiasValue_ != 0 || !Herkkyys_.isEmpty()) {
        QStringList parts;
        if (ExposureBiasValue_ != 0) parts << platform::NumberFormat::format(ExposureBiasValue_, QStringLiteral("+#.#"));
        if (!Herkkyys_.isEmpty()) parts << QStringLiteral("ISO ") + Herkkyys_;
        add(parts.join(QStringLiteral("    ")), n > 0 ? n : 120, 21);
    }
    if (!PolttoValiOikea_.isEmpty()) {
        const QString label = QStringLiteral("Focal Length: ");
        // The label is pulled left by its own width so that both focal-length values start at x
        // 300 whatever the label's length.
        add(label + PolttoValiOikea_ + QStringLiteral(" mm"), 300 - whole(fm.horizontalAdvance(label)), 21);
    }
    if (!PolttoValiSuhteutettu_.isEmpty()) {
        const QString label = QStringLiteral("Focal Length [35mm]: ");
        add(label + PolttoValiSuhteutettu_ + QStringLiteral(" mm"), 300 - whole(fm.horizontalAdvance(label)), 36);
    }
    if (!VariMalli_.isEmpty()) add(VariMalli_, 400, 21);
    if (!ICCprofiili_.isEmpty()) add(ICCprofiili_, 400, 36);
    if (!Valmistaja_.isEmpty() || !Model_.isEmpty()) {
        QStringList parts;
        if (!Valmistaja_.isEmpty()) parts << Valmistaja_;
        if (!Model_.isEmpty()) parts << Model_;
        // A model that names its maker already is shown alone.
        if (parts.size() == 2 && Model_.contains(Valmistaja_)) parts.removeFirst();
        add(parts.join(QStringLiteral("   ")), 10, 51);
    }
    if (!Linssimalli_.isEmpty()) add(Linssimalli_, 400, 51);
    if (!Ohjelma_.isEmpty()) add(Ohjelma_, 10, 64);

    // The GPS text, the place text and the compass all need both coordinates; the references are
    // appended as they are.
    const bool position = !Latitude_.isEmpty() && !Longitude_.isEmpty();
    if (position) {
        const QString gps = QStringLiteral("GPS ") + Latitude_ + LatitudeRef_ + QLatin1Char(' ') + Longitude_ + LongitudeRef_;
        p.gpsTextWidth = whole(fm.horizontalAdvance(gps));
        add(gps, 500, 21);
        add(Paikkatieto_, 400, 64);
        p.compass = KompassisuuntaLoytyi_;
    }
    // The warning drops to the 7-pixel size when the compass is drawn.
    if (!TypeMismatchExceptionVaroitus_.isEmpty())
        p.texts.push_back(Teksti{TypeMismatchExceptionVaroitus_, QPointF(180, 64), p.compass ? kCompassTextSize : kTextSize, kWarningColour});
    return p;
}

void EfixTietoKangasLuokka::paintEvent(QPaintEvent*)
{
    const Piirros p = piirros();
    // Only a paint with a position refreshes the hit area's width, so overGpsText uses the width
    // from the last such paint.
    if (!Latitude_.isEmpty() && !Longitude_.isEmpty()) gpsrimpsunpituus_ = p.gpsTextWidth;

    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    const QColor textColour = palette().color(QPalette::WindowText);
    for (const Teksti& t : p.texts) {
        if (t.text.isEmpty()) continue;
        g.setFont(font(t.pixelSize));
        g.setPen(t.colour.isValid() ? t.colour : textColour);
        g.drawText(t.at, t.text);
    }
    if (p.fractionBar) {
        g.setPen(textColour);
        g.drawLine(p.barFrom, p.barTo);
    }
    if (p.compass) PiirraKompassi(g, 382, 58, Kompassisuunta_);
}

void EfixTietoKangasLuokka::PiirraKompassi(QPainter& g, int x, int y, double suunta)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    // A 7-pixel white disc behind the needle, matched by the black ring drawn after it.
    g.drawEllipse(QRectF(x - 3, y - 3, 7, 7));

    // The needle: an arrowhead pointing north, notched at (0, -7), with a spine from the centre.
    QPainterPath needle;
    needle.moveTo(0, 0);
    needle.lineTo(4, -10);
    needle.moveTo(0, 0);
    needle.lineTo(-4, -10);
    needle.moveTo(0, 0);
    needle.lineTo(0, -7);
    needle.moveTo(4, -10);
    needle.lineTo(0, -7);
    needle.moveTo(-4, -10);
    needle.lineTo(0, -7);
    g.save();
    g.translate(x, y);
    // Positive QPainter angles turn clockwise on screen, so a suunta of 0 points the needle up and
    // 90 points it right.
    g.rotate(suunta);
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(QColor(0xFF, 0x00, 0x00), 1));
    g.drawPath(needle);
    // The inner save and restore undo only the translate and rotate; the outer pair returns the
    // pen, brush, font and hints to the caller.
    g.restore();

    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(Qt::black, 1));
    g.drawEllipse(QRectF(x - 3, y - 3, 7, 7));
    g.setFont(font(kCompassTextSize));
    // The N sits above the ring, and the cross arms reach 5 points out from the centre each way.
    g.drawText(QPointF(x - 2, y - 7), QStringLiteral("N"));
    g.drawLine(QPointF(x, y - 5), QPointF(x, y + 5));
    g.drawLine(QPointF(x - 5, y), QPointF(x + 5, y));
    g.restore();
}

bool EfixTietoKangasLuokka::overGpsText(double x, double y) const
{
    // The hit area runs from x 500 across the recorded GPS text width and covers the 21 points
    // above its baseline; nothing is hit without both coordinates.
    return !Latitude_.isEmpty() && !Longitude_.isEmpty() && x >= 500 && x <= 500 + gpsrimpsunpituus_ && y > 0 && y <= 21;
}

QString EfixTietoKangasLuokka::copyItemText() const
{
    // Built anew on each call, so ContextualMenuAction matches only while the coordinates are
    // still those the menu was built with.
    return Kielimoduli::kMenuKopioi() + QLatin1Char(' ') + Latitude_ + QLatin1Char(' ') + Longitude_;
}

void EfixTietoKangasLuokka::ConstructContextualMenu(QMenu* menu, double x, double y)
{
    if (overGpsText(x, y)) menu->addAction(copyItemText());
}

void EfixTietoKangasLuokka::ContextualMenuAction(QAction* item)
{
    // The clipboard gets the two coordinate texts only, without the menu's label or the
    // references.
    if (item && item->text() == copyItemText())
        QGuiApplication::clipboard()->setText(Latitude_ + QLatin1Char(' ') + Longitude_);
}

void EfixTietoKangasLuokka::mousePressEvent(QMouseEvent* event)
{
    // Every press but one over the GPS text is the strip's own; that one goes on to the context menu.
    if (overGpsText(event->localPos().x(), event->localPos().y())) event->ignore();
    else event->accept();
}

void EfixTietoKangasLuokka::contextMenuEvent(QContextMenuEvent* event)
{
    // Outside the GPS text the request is accepted with no menu, so it does not pass on to the
    // parent.
    if (!overGpsText(event->pos().x(), event->pos().y())) {
        event->accept();
        return;
    }
    // Deleted when it closes; popup returns at once and the choice comes back through triggered.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ConstructContextualMenu(menu, event->pos().x(), event->pos().y());
    connect(menu, &QMenu::triggered, this, &EfixTietoKangasLuokka::ContextualMenuAction);
    menu->popup(event->globalPos());
    event->accept();
}

template <class T>
void EfixTietoKangasLuokka::change(T& field, const T& value)
{
    // Exact equality, the doubles included: setting an unchanged value schedules no repaint.
    if (field == value) return;
    field = value;
    update();
}

void EfixTietoKangasLuokka::setFLuku(const QString& value) { change(FLuku_, value); }
void EfixTietoKangasLuokka::setSuljinNopeus(const QStringList& value) { change(SuljinNopeus_, value); }
void EfixTietoKangasLuokka::setExposureBiasValue(double value) { change(ExposureBiasValue_, value); }
void EfixTietoKangasLuokka::setHerkkyys(const QString& value) { change(Herkkyys_, value); }
void EfixTietoKangasLuokka::setPolttoValiOikea(const QString& value) { change(PolttoValiOikea_, value); }
void EfixTietoKangasLuokka::setPolttoValiSuhteutettu(const QString& value) { change(PolttoValiSuhteutettu_, value); }
void EfixTietoKangasLuokka::setVariMalli(const QString& value) { change(VariMalli_, value); }
void EfixTietoKangasLuokka::setICCprofiili(const QString& value) { change(ICCprofiili_, value); }
void EfixTietoKangasLuokka::setValmistaja(const QString& value) { change(Valmistaja_, value); }
void EfixTietoKangasLuokka::setModel(const QString& value) { change(Model_, value); }
void EfixTietoKangasLuokka::setLinssimalli(const QString& value) { change(Linssimalli_, value); }
void EfixTietoKangasLuokka::setOhjelma(const QString& value) { change(Ohjelma_, value); }
void EfixTietoKangasLuokka::setLatitude(const QString& value) { change(Latitude_, value); }
void EfixTietoKangasLuokka::setLongitude(const QString& value) { change(Longitude_, value); }
void EfixTietoKangasLuokka::setLatitudeRef(const QString& value) { change(LatitudeRef_, value); }
void EfixTietoKangasLuokka::setLongitudeRef(const QString& value) { change(LongitudeRef_, value); }
void EfixTietoKangasLuokka::setPaikkatieto(const QString& value) { change(Paikkatieto_, value); }
void EfixTietoKangasLuokka::setKompassisuunta(double value) { change(Kompassisuunta_, value); }
void EfixTietoKangasLuokka::setKompassisuuntaLoytyi(bool value) { change(KompassisuuntaLoytyi_, value); }
void EfixTietoKangasLuokka::setTypeMismatchExceptionVaroitus(const QString& value) { change(TypeMismatchExceptionVaroitus_, value); }
