// Rotate Right and Left, Flip Vertical and Horizontal: exact pixel moves in every pixel format, the
// crop cleared, and a refit of the window after a quarter turn.
#include "window/WindowTestSupport.h"
#include "support/CaseNames.h"

using namespace wintest;

namespace {

class RotateFlip : public WindowTest {
protected:
    static bool choose(MenuName name) { return platform::MenuDispatcher::instance().choose(name); }
};

// The four corners of a picture, each as the value of the pixel in its own format (an index for an
// indexed picture).
struct Corners {
    uint tl, tr, bl, br;
};

uint valueAt(const QImage& p, int x, int y)
{
    return p.format() == QImage::Format_Mono || p.format() == QImage::Format_MonoLSB ||
                   p.format() == QImage::Format_Indexed8
               ? static_cast<uint>(p.pixelIndex(x, y))
               : static_cast<uint>(p.pixelColor(x, y).rgba64());
}

Corners cornersOf(const QImage& p)
{
    return {valueAt(p, 0, 0), valueAt(p, p.width() - 1, 0), valueAt(p, 0, p.height() - 1),
            valueAt(p, p.width() - 1, p.height() - 1)};
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (valueAt(a, x, y) != valueAt(b, x, y)) return false;
        }
    }
    return true;
}

// A bilevel picture whose corners are told apart by the pattern around them: only the top-left
// corner pixel is set.
QImage monoPicture()
{
    QImage p(5, 3, QImage::Format_Mono);
    p.setColor(0, qRgb(255, 255, 255));
    p.setColor(1, qRgb(0, 0, 0));
    p.fill(0);
    p.setPixel(0, 0, 1);
    p.setPixel(1, 0, 1); // the top edge next to it, so that the two flips differ
    return p;
}

// A pixel format the commands keep, named for the test.
struct FormatCase {
    const char* name;
    QImage::Format format;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class RotateFlipFormats : public RotateFlip, public ::testing::WithParamInterface<FormatCase> {};

// Where a command puts the corners of a 3 x 2 picture: the size it gives, and which corner of the
// original lands top-left, top-right, bottom-left and bottom-right.
struct CornerMove {
    MenuName command;
    QSize size;
    uint Corners::*tl;
    uint Corners::*tr;
    uint Corners::*bl;
    uint Corners::*br;
};

TEST_P(RotateFlipFormats, CornersMoveExactly)
{
    const QImage::Format format = GetParam().format;
    KuvaIkkuna* w = openWindow();
    ImageDocument* document = w->document();
    const QImage original = cornerPicture(3, 2, format);
    ASSERT_EQ(original.format(), format);
    const Corners o = cornersOf(original);
    ASSERT_NE(o.tl, o.tr);
    ASSERT_NE(o.tl, o.bl);
    ASSERT_NE(o.bl, o.br);

    const CornerMove moves[] = {
        // a quarter turn clockwise
        {MenuName::kMenuTyokalutkMenuPyoritaOikealle, {2, 3}, &Corners::bl, &Corners::tl, &Corners::br, &Corners::tr},
        // counter-clockwise
        {MenuName::kMenuTyokalutkMenuPyoritaVasemmalle, {2, 3}, &Corners::tr, &Corners::br, &Corners::tl, &Corners::bl},
        // top to bottom
        {MenuName::kMenuTyokalutkMenuPystypeilikuva, {3, 2}, &Corners::bl, &Corners::br, &Corners::tl, &Corners::tr},
        // left to right
        {MenuName::kMenuTyokalutkMenuVaakapeilikuva, {3, 2}, &Corners::tr, &Corners::tl, &Corners::br, &Corners::bl},
    };
    for (const CornerMove& m : moves) {
        SCOPED_TRACE(nameOf(m.command));
        document->setPicture(original);
        EXPECT_TRUE(choose(m.command));
        const QImage moved = document->wholePicture();
        ASSERT_EQ(moved.size(), m.size);
        EXPECT_EQ(moved.format(), format);
        const Corners r = cornersOf(moved);
        EXPECT_EQ(r.tl, o.*m.tl);
        EXPECT_EQ(r.tr, o.*m.tr);
        EXPECT_EQ(r.bl, o.*m.bl);
        EXPECT_EQ(r.br, o.*m.br);
    }

    // Turning back, four quarter turns and flipping twice restore every pixel.
    document->setPicture(original);
    choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle);
    choose(MenuName::kMenuTyokalutkMenuPyoritaVasemmalle);
    EXPECT_TRUE(samePixels(document->wholePicture(), original));
    for (int i = 0; i < 4; ++i) choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle);
    EXPECT_TRUE(samePixels(document->wholePicture(), original));
    choose(MenuName::kMenuTyokalutkMenuVaakapeilikuva);
    choose(MenuName::kMenuTyokalutkMenuVaakapeilikuva);
    choose(MenuName::kMenuTyokalutkMenuPystypeilikuva);
    choose(MenuName::kMenuTyokalutkMenuPystypeilikuva);
    EXPECT_TRUE(samePixels(document->wholePicture(), original));
}

INSTANTIATE_TEST_SUITE_P(Formats, RotateFlipFormats,
                         ::testing::Values(FormatCase{"RGB32", QImage::Format_RGB32},
                                           FormatCase{"ARGB32", QImage::Format_ARGB32},
                                           FormatCase{"RGB888", QImage::Format_RGB888},
                                           FormatCase{"Grayscale8", QImage::Format_Grayscale8},
                                           FormatCase{"RGB16", QImage::Format_RGB16},
                                           FormatCase{"RGBA64", QImage::Format_RGBA64},
                                           FormatCase{"Indexed8", QImage::Format_Indexed8}),
                         testenv::PrintedCaseName());

TEST_F(RotateFlip, BilevelPictureTurnsExactly)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    c->document()->setPicture(monoPicture());
    choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle);
    ASSERT_EQ(c->document()->wholePicture().size(), QSize(3, 5));
    EXPECT_EQ(c->document()->wholePicture().format(), QImage::Format_Mono);
    // The set pixels (0,0) and (1,0) land at (2,0) and (2,1).
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool set = (x == 2 && (y == 0 || y == 1));
            EXPECT_EQ(c->document()->wholePicture().pixelIndex(x, y), set ? 1 : 0) << x << "," << y;
        }
    }
    choose(MenuName::kMenuTyokalutkMenuPyoritaVasemmalle);
    EXPECT_TRUE(samePixels(c->document()->wholePicture(), monoPicture()));
}

TEST_F(RotateFlip, EveryCommandClearsTheCropAndAsksForSharpening)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    for (const MenuName name : {MenuName::kMenuTyokalutkMenuPyoritaOikealle, MenuName::kMenuTyokalutkMenuPyoritaVasemmalle,
                             MenuName::kMenuTyokalutkMenuPystypeilikuva, MenuName::kMenuTyokalutkMenuVaakapeilikuva}) {
        c->document()->setPicture(cornerPicture(40, 20));
        c->setEditoiRajausta(true);
        c->setCropCorners(5, 6, 30, 15);
        c->document()->setCrop({10, 12, 60, 30});
        c->setTeravoitetaanKuva(false);
        EXPECT_TRUE(choose(name));
        EXPECT_FALSE(c->EditoiRajausta()) << nameOf(name);
        for (std::int64_t v : {c->Xalas(), c->Yalas(), c->Xylos(), c->Yylos(), c->KuvanXalas(), c->KuvanYalas(), c->KuvanXylos(),
                               c->KuvanYylos()})
            EXPECT_EQ(v, 0) << nameOf(name);
        EXPECT_TRUE(c->teravoitetaanKuva()) << nameOf(name);
    }
}

TEST_F(RotateFlip, OnlyTheTurnsAskForARefit)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    ASSERT_TRUE(waitUntil([w] { return !w->Timer3()->isActive(); }));
    c->document()->setPicture(cornerPicture(40, 20));
    choose(MenuName::kMenuTyokalutkMenuPystypeilikuva);
    choose(MenuName::kMenuTyokalutkMenuVaakapeilikuva);
    EXPECT_FALSE(w->KokoaMuutetaan());
    EXPECT_FALSE(w->Timer3()->isActive());
    choose(MenuName::kMenuTyokalutkMenuPyoritaVasemmalle);
    EXPECT_TRUE(w->KokoaMuutetaan());
    EXPECT_TRUE(w->Timer3()->isActive());
}

TEST_F(RotateFlip, EmptyWindowIgnoresTheCommands)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    c->setCropCorners(5, c->Yalas(), c->Xylos(), c->Yylos());
    c->setEditoiRajausta(true);
    for (const MenuName name : {MenuName::kMenuTyokalutkMenuPyoritaOikealle, MenuName::kMenuTyokalutkMenuPyoritaVasemmalle,
                             MenuName::kMenuTyokalutkMenuPystypeilikuva, MenuName::kMenuTyokalutkMenuVaakapeilikuva}) {
        EXPECT_TRUE(choose(name));
        EXPECT_TRUE(c->document()->wholePicture().isNull());
        EXPECT_EQ(c->Xalas(), 5);
        EXPECT_TRUE(c->EditoiRajausta());
    }
}

// A 1600 x 800 picture in a 760 x 400 window (canvas 760 x 380) turned right becomes 800 x 1600; its
// drawing fits the canvas's height (190 x 380, an empty strip of 570 on the right) and the fitting
// pass makes the window 190 x 400.
TEST_F(RotateFlip, QuarterTurnRefitsTheWindow)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    w->setContentSize(760, 400);
    ASSERT_EQ(c->height(), 380);
    QImage wide(1600, 800, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    c->document()->setPicture(wide);
    choose(MenuName::kMenuTyokalutkMenuPyoritaOikealle);
    EXPECT_EQ(c->document()->wholePicture().size(), QSize(800, 1600));
    ASSERT_TRUE(w->KokoaMuutetaan());
    // The canvas fits the turned picture at once: 800 x 1600 in 760 x 380 is drawn 190 x 380.
    EXPECT_EQ(c->tyhjaLeveys(), 570);
    EXPECT_EQ(c->tyhjaKorkeus(), 0);
    w->Timer3_Action();
    EXPECT_EQ(w->contentWidth(), 190);
    EXPECT_EQ(w->contentHeight(), 400);
    EXPECT_FALSE(w->KokoaMuutetaan());
    EXPECT_FALSE(w->Timer3()->isActive());
}

TEST_F(RotateFlip, ShortcutsTurnThePicture)
{
    KuvaIkkuna* w = openWindow();
    KuvaMittaKangas* c = w->KuvaMittaKangas1();
    const QImage original = cornerPicture(3, 2);
    c->document()->setPicture(original);
    activate(w);
    QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(c->document()->wholePicture().size(), QSize(2, 3));
    EXPECT_EQ(c->document()->wholePicture().pixel(1, 0), original.pixel(0, 0)); // top-left went to the top-right
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(samePixels(c->document()->wholePicture(), original));
}

} // namespace
