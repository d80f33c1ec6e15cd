// The magnifier's drawing, checked on grab() against the source picture: the pixel under the image
// canvas's hover point at the centre, at 100 % and, with Alt (Option) held, at 200 %, with the
// hover point near each edge of the picture; the caption; nothing drawn without a picture.
#ifndef QTEST_QPA_MOUSE_HANDLING
#define QTEST_QPA_MOUSE_HANDLING
#endif
#include "AppWindowTest.h"
#include "app/App.h"
#include "canvas/SuurennusKangasLuokka.h"
#include "window/CompanionWindows.h"
#include "window/LaskuriLuokka.h"
#include "window/SuurennusIkkuna.h"
#include "services/Settings.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <cmath>

namespace {

using namespace wintest;

// Every pixel its own colour: red and green the low bytes of x and y, blue their high bits.
QRgb sourceColour(int x, int y)
{
    return qRgb(x & 0xFF, y & 0xFF, 1 + ((x >> 8) << 4) + ((y >> 8) << 6));
}

QImage uniquePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, sourceColour(x, y));
    return picture;
}

class Magnifier : public MagnifierWindowTest {
protected:

    // An image window showing picture (saved as PNG) with its magnifier open.
    void open(const QImage& picture)
    {
        const QString path = dir_.filePath(QStringLiteral("unique.png"));
        ASSERT_TRUE(picture.save(path, "PNG"));
        window_ = openWindow();
        window_->AvaaKuva(path);
        ASSERT_EQ(window_->document()->wholePicture().size(), picture.size());
        platform::WindowList::instance().bringToFront(window_);
        platform::MenuDispatcher::instance().choose(MenuName::MenuTyokalutSuurennuslasi);
        magnifier_ = CompanionWindows::magnifierOf(window_);
        ASSERT_NE(magnifier_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(magnifier_));
        ASSERT_EQ(magnifier_->Canvas1()->size(), QSize(300, 300));
    }

    // The pointer moves over the image canvas to (x, y), canvas points.
    void hover(int x, int y)
    {
        QTest::mouseMove(window_->KuvaMittaKangas1(), QPoint(x, y));
        ASSERT_TRUE(waitUntil([&] {
            return window_->KuvaMittaKangas1()->KelluvaX() == x && window_->KuvaMittaKangas1()->KelluvaY() == y;
        }));
    }

    QImage grabView() const
    {
        return magnifier_->Canvas1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Compares the view with the picture pixel that each view pixel must show, on a grid that
    // leaves the caption's rows out. Returns how many picture pixels were compared.
    int compare(const QImage& view, const QImage& picture, bool doubled, const char* where)
    {
        const KuvaMittaKangas* k = window_->KuvaMittaKangas1();
        const double w = view.width();
        const double h = view.height();
        const double col = static_cast<double>(picture.width()) / (k->width() - k->tyhjaLeveys()) * k->KelluvaX();
        const double row = static_cast<double>(picture.height()) / (k->height() - k->tyhjaKorkeus()) * k->KelluvaY();
        const int ox = static_cast<int>(std::trunc(w / 2 - col));
        const int oy = static_cast<int>(std::trunc(h / 2 - row));
        int compared = 0;
        int wrong = 0;
        for (int vy = 0; vy < view.height() - 16; vy += 5) {
            for (int vx = 0; vx < view.width(); vx += 5) {
                const int px = doubled ? static_cast<int>(std::floor(w / 4 - ox + vx / 2.0)) : vx - ox;
                const int py = doubled ? static_cast<int>(std::floor(h / 4 - oy + vy / 2.0)) : vy - oy;
                if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height()) continue;
                ++compared;
                if (view.pixel(vx, vy) != picture.pixel(px, py) && ++wrong <= 3) {
                    ADD_FAILURE() << where << (doubled ? " 200%" : " 100%") << ": view " << vx << "," << vy
                                  << " should show picture pixel " << px << "," << py;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << where;
        return compared;
    }

    KuvaIkkuna* window_ = nullptr;
    SuurennusIkkuna* magnifier_ = nullptr;
};

TEST_F(Magnifier, ShowsThePicturePixelsAroundTheHoverPointNearEachEdgeAt100And200Percent)
{
    const QImage picture = uniquePicture(700, 520);
    open(picture);
    const KuvaMittaKangas* k = window_->KuvaMittaKangas1();
    const int drawnW = static_cast<int>(k->width() - k->tyhjaLeveys());
    const int drawnH = static_cast<int>(k->height() - k->tyhjaKorkeus());
    ASSERT_GT(drawnW, 20);
    ASSERT_GT(drawnH, 20);
    struct Place {
        const char* where;
        QPoint at;
    };
    const Place places[] = {
        {"left edge", {2, drawnH / 2}},
        {"right edge", {drawnW - 2, drawnH / 2}},
        {"top edge", {drawnW / 2, 2}},
        {"bottom edge", {drawnW / 2, drawnH - 2}},
        {"middle", {drawnW / 2, drawnH / 2}},
    };
    for (const Place& p : places) {
        hover(p.at.x(), p.at.y());
        for (const bool doubled : {false, true}) {
            platform::Keyboard::setAltOverride(doubled ? 1 : 0);
            const int compared = compare(grabView(), picture, doubled, p.where);
            // Near an edge about half the view shows the picture.
            EXPECT_GT(compared, doubled ? 900 : 900) << p.where;
        }
    }
    platform::Keyboard::setAltOverride(0);
}

TEST_F(Magnifier, WithoutAHoverThePicturesTopLeftPixelSitsAtTheCentreAndTheCaptionNamesTheScale)
{
    const QImage picture = uniquePicture(400, 300);
    open(picture);
    const QImage single = grabView();
    // The picture fills the bottom-right quarter from the centre; the rest is background.
    EXPECT_EQ(single.pixel(150, 150), picture.pixel(0, 0));
    EXPECT_EQ(single.pixel(299, 250), picture.pixel(149, 100));
    const QRgb background = single.pixel(5, 5);
    EXPECT_EQ(single.pixel(149, 100), background);
    EXPECT_EQ(single.pixel(100, 149), background);

    platform::Keyboard::setAltOverride(1);
    const QImage doubled = grabView();
    platform::Keyboard::setAltOverride(0);
    EXPECT_EQ(doubled.pixel(150, 150), picture.pixel(0, 0));
    EXPECT_EQ(doubled.pixel(151, 151), picture.pixel(0, 0));
    EXPECT_EQ(doubled.pixel(152, 150), picture.pixel(1, 0));
    EXPECT_EQ(doubled.pixel(299, 299), picture.pixel(74, 74));

    // The caption box in the bottom-left corner, as wide as its caption: "100%   (⌥ 200%)" reaches
    // past the end of the box of "200%".
    const QFontMetricsF metrics(SuurennusKangasLuokka::captionFont());
    const int pastShortBox = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("200%"))) + 12;
    ASSERT_LT(pastShortBox + 10, static_cast<int>(metrics.horizontalAdvance(SuurennusKangasLuokka::captionAtSingleScale())));
    EXPECT_NE(single.pixel(pastShortBox, 297), background);
    EXPECT_EQ(doubled.pixel(pastShortBox, 297), background);
    EXPECT_NE(doubled.pixel(4, 297), background);
}

TEST_F(Magnifier, TheCaptionFontHasTheOptionKeySignAndTheTitleIsTheConjunctionSign)
{
    const QFont font = SuurennusKangasLuokka::captionFont();
    EXPECT_TRUE(QFontInfo(font).family().contains(QLatin1String("DejaVu")));
    EXPECT_TRUE(QFontMetricsF(font).inFontUcs4(0x2325));
    EXPECT_EQ(SuurennusKangasLuokka::captionAtSingleScale(), QStringLiteral("100%   (\u2325 200%)"));
    SuurennusIkkuna magnifier;
    EXPECT_EQ(magnifier.windowTitle(), QStringLiteral("\u260C"));
    EXPECT_TRUE(QFontMetricsF(font).inFontUcs4(0x260C));
    EXPECT_EQ(magnifier.Timer1()->interval(), 100);
    EXPECT_TRUE(magnifier.Timer1()->isActive());
}

TEST_F(Magnifier, NoPictureDrawsNothingNotEvenTheCaption)
{
    open(uniquePicture(400, 300));
    const QRgb background = grabView().pixel(5, 5);
    window_->document()->setPicture(QImage()); // the image window shows nothing
    const QImage view = grabView();
    for (int y = 0; y < view.height(); y += 3)
        for (int x = 0; x < view.width(); x += 3) ASSERT_EQ(view.pixel(x, y), background) << x << "," << y;
}

TEST_F(Magnifier, APictureThinnerThanACanvasPointIsDrawnWithoutFailing)
{
    // 1 x 4000: the fit draws it less than a point wide, so its drawn width is 0.
    const QImage picture = uniquePicture(1, 4000);
    open(picture);
    const KuvaMittaKangas* k = window_->KuvaMittaKangas1();
    ASSERT_EQ(k->width() - k->tyhjaLeveys(), 0);
    ASSERT_EQ(k->height() - k->tyhjaKorkeus(), 480);
    hover(0, 10);
    const QImage view = grabView();
    const QRgb background = view.pixel(5, 5);
    // The pointer 10 points down the 480-point drawing is over picture row 4000 / 480 x 10 = 83.3,
    // which the 300-point view puts at its centre row 150: the picture's top row lands on view
    // row 66 (150 - 83.3, truncated), so view row 100 shows picture row 34. The one column lies at
    // the centre column. (Picture row y is the colour (0, y, 1).)
    EXPECT_EQ(view.pixel(150, 100), qRgb(0, 34, 1));
    EXPECT_EQ(view.pixel(150, 66), qRgb(0, 0, 1));
    EXPECT_EQ(view.pixel(150, 200), qRgb(0, 134, 1));
    EXPECT_EQ(view.pixel(150, 65), background);
    EXPECT_EQ(view.pixel(149, 100), background);
    EXPECT_EQ(view.pixel(151, 100), background);
}

} // namespace
