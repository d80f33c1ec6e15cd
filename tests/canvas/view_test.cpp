// The canvas as a view of its document: the fit follows the canvas's size and its picture with no
// paint at all, and the crop tool maps its corners between canvas points and picture pixels.
#include "canvas/KuvaMittaKangas.h"
#include "document/CropExport.h"
#include "document/ImageDocument.h"
#include "support/PaintCounter.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testenv::PaintCounter;

// A canvas in a plain parent that is shown but never given the event loop: size changes reach the
// canvas at once, and no paint ever does.
class CanvasViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        parent = std::make_unique<QWidget>();
        parent->resize(1000, 1000);
        canvas = new KuvaMittaKangas(&document, parent.get());
        canvas->installEventFilter(&counter);
        canvas->setGeometry(0, 0, 760, 480);
        canvas->Event_Open();
        parent->show();
    }
    void TearDown() override { EXPECT_EQ(counter.paints, 0) << "nothing here waits for a paint"; }

    static QImage picture(int w, int h)
    {
        QImage p(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 + y / 256) % 256));
        return p;
    }

    void select(std::int64_t xa, std::int64_t ya, std::int64_t xy, std::int64_t yy)
    {
        canvas->setCropCorners(xa, ya, xy, yy);
    }

    ImageDocument document; // outlives the canvas
    std::unique_ptr<QWidget> parent;
    KuvaMittaKangas* canvas = nullptr;
    PaintCounter counter;
};

struct FitCase {
    const char* name;
    int canvasW, canvasH, picW, picH;
    std::int64_t emptyRight, emptyBelow;
    double percentage;
};

TEST_F(CanvasViewTest, TheFitFollowsTheSizeAndThePictureWithoutPainting)
{
    const FitCase cases[] = {
        {"height-limited", 760, 480, 3000, 2000, 40, 0, 24.0},
        {"width-limited", 760, 480, 4000, 2000, 0, 100, 19.0},
        {"the same aspect is height-limited", 760, 480, 1520, 960, 0, 0, 50.0},
        {"a small picture is enlarged", 760, 480, 76, 48, 0, 0, 1000.0},
        {"a tall picture", 760, 480, 2000, 3000, 440, 0, 16.0},
        {"a narrow canvas", 300, 480, 3000, 2000, 0, 280, 10.0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Picture first, then size; and size first, then picture.
        canvas->document()->setPicture(picture(c.picW, c.picH));
        canvas->resize(c.canvasW, c.canvasH);
        EXPECT_EQ(canvas->tyhjaLeveys(), c.emptyRight);
        EXPECT_EQ(canvas->tyhjaKorkeus(), c.emptyBelow);
        EXPECT_DOUBLE_EQ(canvas->Prosentti(), c.percentage);

        canvas->document()->setPicture(QImage());
        canvas->resize(640, 640);
        canvas->resize(c.canvasW, c.canvasH);
        canvas->document()->setPicture(picture(c.picW, c.picH));
        EXPECT_EQ(canvas->tyhjaLeveys(), c.emptyRight);
        EXPECT_EQ(canvas->tyhjaKorkeus(), c.emptyBelow);
        EXPECT_DOUBLE_EQ(canvas->Prosentti(), c.percentage);
    }
}

TEST_F(CanvasViewTest, WithoutAPictureTheLastFitStaysAndATurnRefitsAtOnce)
{
    canvas->document()->setPicture(picture(3000, 2000));
    ASSERT_EQ(canvas->tyhjaLeveys(), 40);
    canvas->document()->clearPicture();
    canvas->resize(700, 400);
    EXPECT_EQ(canvas->tyhjaLeveys(), 40);
    EXPECT_DOUBLE_EQ(canvas->Prosentti(), 24.0);

    canvas->resize(760, 480);
    canvas->document()->setPicture(picture(3000, 2000));
    canvas->document()->turn(ImageDocument::Turn::RotateLeft);
    EXPECT_EQ(canvas->tyhjaLeveys(), 440);
    EXPECT_EQ(canvas->tyhjaKorkeus(), 0);
    EXPECT_DOUBLE_EQ(canvas->Prosentti(), 16.0);
}

struct MapCase {
    const char* name;
    int canvasW, canvasH, picW, picH;
    ImageDocument::Turn turn;
    bool turned;
    std::int64_t xa, ya, xy, yy;        // canvas points
    PictureCrop pixels;                 // the document's crop
    QRectF area;                        // the crop's area, picture pixels
    QSize cropSize;                     // the crop picture
};

TEST_F(CanvasViewTest, CanvasPointsMapToPicturePixelsAndTheCropPicture)
{
    using T = ImageDocument::Turn;
    const MapCase cases[] = {
        // 3000 x 2000 drawn 720 x 480.
        {"a crop inside", 760, 480, 3000, 2000, T::RotateLeft, false, 72, 48, 432, 288, {300, 200, 1800, 1200},
         QRectF(300, 200, 1500, 1000), QSize(1500, 1000)},
        {"the whole drawn picture", 760, 480, 3000, 2000, T::RotateLeft, false, 0, 0, 720, 480, {0, 0, 3000, 2000},
         QRectF(0, 0, 3000, 2000), QSize(3000, 2000)},
        // 100 / 720 x 3000 = 416.67 and 101 / 720 x 3000 = 420.83: truncated.
        {"fractional picture pixels", 760, 480, 3000, 2000, T::RotateLeft, false, 100, 1, 101, 2, {416, 4, 420, 8},
         QRectF(100.0 / 720.0 * 3000.0, 1.0 / 480.0 * 2000.0, 3000.0 / (720.0 / 1.0), 2000.0 / (480.0 / 1.0)),
         QSize(4, 4)},
        // 3000 drawn 300 wide: 66 points are 3000 / (300 / 66), just below 660.
        {"the drawn size divided by the crop first", 300, 200, 3000, 2000, T::RotateLeft, false, 0, 0, 66, 66,
         {0, 0, 660, 660}, QRectF(0, 0, 3000.0 / (300.0 / 66.0), 2000.0 / (200.0 / 66.0)), QSize(659, 660)},
        // Turned to 2000 x 3000, drawn 320 x 480.
        {"a turned picture", 760, 480, 3000, 2000, T::RotateRight, true, 32, 48, 160, 240, {200, 300, 1000, 1500},
         QRectF(200, 300, 800, 1200), QSize(800, 1200)},
        // Edges moved in an edit may leave the drawn picture.
        {"beyond the drawn picture", 760, 480, 3000, 2000, T::RotateLeft, false, 700, 460, 740, 500,
         {2916, 1916, 3083, 2083}, QRectF(700.0 / 720.0 * 3000.0, 460.0 / 480.0 * 2000.0, 3000.0 / (720.0 / 40.0),
                                          2000.0 / (480.0 / 40.0)), QSize(166, 166)},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->resize(c.canvasW, c.canvasH);
        canvas->document()->setPicture(picture(c.picW, c.picH));
        if (c.turned) canvas->document()->turn(c.turn);
        select(c.xa, c.ya, c.xy, c.yy);

        canvas->KorjaaRajauspisteetKoonMuutoksenJalkeen();
        const PictureCrop& pixels = canvas->document()->crop();
        EXPECT_EQ(QRect(QPoint(pixels.firstX, pixels.firstY), QPoint(pixels.secondX, pixels.secondY)),
                  QRect(QPoint(c.pixels.firstX, c.pixels.firstY), QPoint(c.pixels.secondX, c.pixels.secondY)));
        EXPECT_EQ(canvas->KuvanXalas(), c.pixels.firstX);
        EXPECT_EQ(canvas->KuvanYylos(), c.pixels.secondY);

        const QRectF area = canvas->cropInPicturePixels();
        EXPECT_DOUBLE_EQ(area.x(), c.area.x());
        EXPECT_DOUBLE_EQ(area.y(), c.area.y());
        EXPECT_DOUBLE_EQ(area.width(), c.area.width());
        EXPECT_DOUBLE_EQ(area.height(), c.area.height());

        // A save cuts the document's crop area, which the corners give.
        const QRectF saved = canvas->document()->cropArea();
        EXPECT_DOUBLE_EQ(saved.width(), c.area.width());
        EXPECT_DOUBLE_EQ(saved.height(), c.area.height());
        const QImage crop = CropExport::cropPicture(canvas->document()->wholePicture(), saved);
        ASSERT_EQ(crop.size(), c.cropSize);
        const QPoint origin(qRound(c.area.x()), qRound(c.area.y()));
        if (canvas->document()->wholePicture().rect().contains(origin)) {
            EXPECT_EQ(crop.pixel(0, 0), canvas->document()->wholePicture().pixel(origin));
        }
        canvas->NollaaRajauspisteet();
    }
}

// A finished resize leaves the document's crop alone: the corners are derived again at the new
// fit, and the area a save cuts is measured from them.
TEST_F(CanvasViewTest, AFinishedResizeWritesNothingIntoTheDocumentAndTheAreaFollowsTheFit)
{
    canvas->document()->setPicture(picture(3000, 2000));
    select(100, 1, 101, 2);
    canvas->KorjaaRajauspisteetKoonMuutoksenJalkeen();
    const PictureCrop before = canvas->document()->crop();
    EXPECT_DOUBLE_EQ(canvas->document()->cropArea().width(), 3000.0 / 720.0);

    QSignalSpy cropChanged(canvas->document(), &ImageDocument::cropChanged);
    canvas->resizeStarted();
    canvas->resize(380, 240); // drawn 360 x 240
    canvas->resizeFinished();
    EXPECT_EQ(cropChanged.count(), 0);
    EXPECT_EQ(canvas->document()->crop(), before);
    // 416 x 0.12 = 49.92 and 420 x 0.12 = 50.4, truncated: one point at the new fit.
    EXPECT_EQ(canvas->Xalas(), 49);
    EXPECT_EQ(canvas->Xylos(), 50);
    const QRectF area = canvas->document()->cropArea();
    EXPECT_EQ(area, canvas->cropInPicturePixels());
    EXPECT_DOUBLE_EQ(area.width(), 3000.0 / 360.0);
    EXPECT_DOUBLE_EQ(area.x(), 49.0 / 360.0 * 3000.0);
}

TEST_F(CanvasViewTest, AfterAResizeTheCanvasCornersFollowThePicturePixels)
{
    canvas->document()->setPicture(picture(3000, 2000));
    select(72, 48, 432, 288);
    canvas->KorjaaRajauspisteetKoonMuutoksenJalkeen();

    // Half the size: drawn 360 x 240.
    canvas->resize(380, 240);
    canvas->mapCropToCanvas();
    EXPECT_EQ(canvas->Xalas(), 36);
    EXPECT_EQ(canvas->Yalas(), 24);
    EXPECT_EQ(canvas->Xylos(), 216);
    EXPECT_EQ(canvas->Yylos(), 144);
    // The crop in picture pixels is the document's, untouched by the view's size.
    const PictureCrop& crop = canvas->document()->crop();
    EXPECT_EQ(QRect(QPoint(crop.firstX, crop.firstY), QPoint(crop.secondX, crop.secondY)),
              QRect(QPoint(300, 200), QPoint(1800, 1200)));

    // A crop set on the document is shown by the view at its fit: 401 x 0.12 = 48.12, truncated.
    canvas->document()->setCrop({401, 200, 1200, 600});
    canvas->mapCropToCanvas();
    EXPECT_EQ(canvas->Xalas(), 48);
    EXPECT_EQ(canvas->Xylos(), 144);
    EXPECT_EQ(canvas->Yylos(), 72);
}

} // namespace
