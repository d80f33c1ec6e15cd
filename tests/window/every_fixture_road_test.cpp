// Every kind of sample file reaches a window by every road (File > Open, a drop on the window, a
// document handed over by the file manager) and ends with the title, path label, Window-menu text,
// fitted drawing, zoom label and size labels that road gives.
#include "WindowTestSupport.h"

#include "app/App.h"
#include "services/AsetusModuuli.h"
#include "support/CaseNames.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace {

using namespace wintest;

struct Sample {
    const char* file;
    int width;   // upright picture pixels
    int height;
};

const Sample kSamples[] = {
    {"jpeg_sony_dsc-hx5v_gps.jpg", 730, 547},      {"jpeg_fujifilm_s2pro_gps_iptc.jpg", 600, 400},
    {"jpeg_canon_eos_d60_300dpi.jpg", 1772, 1181}, {"jpeg_sony_cybershot_orientation6.jpg", 450, 311},
    {"jpeg_truncated.jpg", 100, 100},              {"tiff_rgb8_icc_srgb_96dpi.tif", 128, 128},
    {"tiff_gray8_125dpi.tif", 277, 339},           {"tiff_bilevel_300dpi.tif", 664, 813},
    {"tiff_rgb16_deflate_72dpi.tif", 100, 40},     {"png_rgba_icc_exif_144dpi.png", 640, 513},
    {"png_gray_alpha_72dpi.png", 8, 12},           {"gif_logo_transparent.gif", 135, 135},
    {"psd_rgb8_96dpi.psd", 128, 128},
};

enum class Road { Open, Drop, Document };

struct Case {
    Sample sample;
    Road road;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.sample.file << (c.road == Road::Open ? " by Open" : c.road == Road::Drop ? " by drop" : " from the file manager");
}

std::vector<Case> allCases()
{
    std::vector<Case> out;
    for (const Sample& s : kSamples) {
        for (Road r : {Road::Open, Road::Drop, Road::Document}) out.push_back({s, r});
    }
    return out;
}

// Yellow label text (the size labels' colour) inside a rectangle of the grabbed canvas.
int yellowPixels(const QImage& shot, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() < 90) ++n;
        }
    }
    return n;
}

class EveryFixtureRoad : public WindowTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        for (const char* key : {"Nayta_px", "Nayta_in", "Nayta_cm", "Nayta_pt", "Nayta_ppi"}) {
            AsetusModuuli::KirjoitaAsetus(QLatin1String(key), QStringLiteral("True"));
        }
        AsetusModuuli::KirjoitaAsetus(QStringLiteral("dpiarvo"), QStringLiteral("300"));
        App::Startup();
    }
    void TearDown() override
    {
        App::Shutdown();
        WindowTest::TearDown();
    }
};

TEST_P(EveryFixtureRoad, EndsInAWindowShowingThePictureWithItsLabels)
{
    const Case& c = GetParam();
    const QString path = QFileInfo(testenv::fixture(QLatin1String(c.sample.file))).absoluteFilePath();
    const QString name = QFileInfo(path).fileName();
    KuvaIkkuna* window = nullptr;

    switch (c.road) {
    case Road::Open: {
        platform::FileDialogs::setAnswerer([&](const platform::FileDialogRequest&) { return path; });
        ASSERT_TRUE(platform::MenuDispatcher::instance().choose(MenuName::kMenuArkistokMenuAvaa));
        window = platform::WindowList::instance().first<KuvaIkkuna>();
        break;
    }
    case Road::Drop: {
        window = platform::WindowList::instance().first<KuvaIkkuna>();
        ASSERT_NE(window, nullptr);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        if (!FileTypes1::Kuvatiedosto().matches(name)) {
            // PNG and GIF files are not of the image file type: the window refuses them.
            EXPECT_FALSE(enter.isAccepted());
            return;
        }
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        break;
    }
    case Road::Document:
        App::instance()->Event_OpenDocument(path);
        window = qobject_cast<KuvaIkkuna*>(platform::WindowList::instance().at(0));
        for (QWidget* w : platform::WindowList::instance().windows()) {
            auto* k = qobject_cast<KuvaIkkuna*>(w);
            if (k && !k->document()->wholePicture().isNull()) window = k;
        }
        break;
    }
    ASSERT_NE(window, nullptr);
    KuvaMittaKangas* canvas = window->KuvaMittaKangas1();
    ASSERT_FALSE(canvas->document()->wholePicture().isNull()) << name.toStdString();
    EXPECT_EQ(canvas->document()->wholePicture().size(), QSize(c.sample.width, c.sample.height));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 20000));

    if (c.road == Road::Document) {
        // Given straight to the canvas: no title, path or zoom label, and no fitting; the window
        // remembers the file all the same, so that Info can list it.
        EXPECT_EQ(s(window->windowTitle()), "PIcture");
        EXPECT_TRUE(window->TiedostoPolku()->text().isEmpty());
        EXPECT_EQ(window->KohdeTiedosto(), path);
        ASSERT_TRUE(waitUntil([&] { return canvas->Prosentti() > 0; }));
        // The zoom label's timer, the one thing that fills the label by itself, was never started.
        EXPECT_FALSE(window->Timer2()->isActive());
        EXPECT_TRUE(window->Prosenttimaara()->text().isEmpty());
    } else {
        EXPECT_EQ(window->windowTitle(), name);
        EXPECT_EQ(window->TiedostoPolku()->text(), QDir::toNativeSeparators(path));
        EXPECT_EQ(window->KohdeTiedosto(), path);
        // The zoom label shows the display percentage once painted; the window then fits itself.
        ASSERT_TRUE(waitUntil([&] { return !window->Prosenttimaara()->text().isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return settled(window) && !window->Timer3()->isActive(); }, 10000));
        canvas->repaint();
        EXPECT_LE(canvas->tyhjaLeveys(), 1);
        EXPECT_LE(canvas->tyhjaKorkeus(), 1);
    }
    bool entryFound = false;
    for (platform::MenuItem* entry : windowEntries()) entryFound |= entry->text() == window->windowTitle();
    EXPECT_TRUE(entryFound);

    // The picture fills the canvas in one dimension; the labels stand in their boxes on it.
    const QImage shot = canvas->grab().toImage();
    const int drawW = canvas->width() - static_cast<int>(canvas->tyhjaLeveys());
    const int drawH = canvas->height() - static_cast<int>(canvas->tyhjaKorkeus());
    EXPECT_NEAR(canvas->Prosentti(), 100.0 * std::max(double(drawW) / c.sample.width, double(drawH) / c.sample.height), 1.0);
    EXPECT_GT(yellowPixels(shot, QRect(0, 5, drawW, 14)), 20) << "width label";
    EXPECT_GT(yellowPixels(shot, QRect(3, 0, 14, drawH)), 20) << "height label";
}

INSTANTIATE_TEST_SUITE_P(Samples, EveryFixtureRoad, ::testing::ValuesIn(allCases()), testenv::PrintedCaseName());

} // namespace
