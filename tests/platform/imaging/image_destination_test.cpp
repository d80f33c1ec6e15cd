/*
 * Writes cropped or synthetic pictures through ImageDestination as JPEG, PNG, TIFF and GIF, then
 * reads each file back with Qt, exiv2 and libtiff to check its pixels, resolution, Exif, IPTC, XMP
 * and ICC profile. Each test builds an image-level PropertyDictionary, either with dictionaryOf
 * from a fixture file or by hand, and passes it to the write helper together with the picture.
 * Write creates a destination, adds one image, finalizes and turns a failed finalize into a test
 * failure. The last tests check that unknown types, wrong image counts and failing writes leave no
 * file behind and leave an existing target untouched.
 */
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/ImageDestination.h"
#include "platform/imaging/TiffPicture.h"
#include "support/TestEnvironment.h"
#include "platform/imaging/WriteTestSupport.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <string>

using platform::ImageDestination;
using platform::PropertyDictionary;
using platform::PropertyDictionaryPtr;
using namespace writetest;

namespace {

std::string nativePath(const QString& path)
{
    // QFile::encodeName gives the local 8-bit file-name encoding that exiv2 and libtiff expect for
    // a path.
    return QFile::encodeName(path).toStdString();
}

// The image-level dictionary an image source gives for a file, as far as a writer uses it: the
// metadata blocks read with exiv2 and the resolution.
std::shared_ptr<PropertyDictionary> dictionaryOf(const QString& path, double dpi)
{
    // Mutes exiv2's console warnings, which the fixtures with odd metadata would otherwise print.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    auto dict = std::make_shared<PropertyDictionary>();
    auto image = Exiv2::ImageFactory::open(nativePath(path));
    image->readMetadata();
    if (!image->exifData().empty()) {
        Exiv2::Blob blob;
        // An image with no byte order of its own has its Exif encoded little-endian, so the block
        // can always be encoded.
        const Exiv2::ByteOrder order =
            image->byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : image->byteOrder();
        Exiv2::ExifParser::encode(blob, order, image->exifData());
        // The encoded blob is copied into the dictionary, which owns its bytes after the Exiv2
        // objects go out of scope.
        dict->exifBlock = QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<int>(blob.size()));
    }
    if (!image->iptcData().empty()) {
        const Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(image->iptcData());
        dict->iptcBlock = QByteArray(reinterpret_cast<const char*>(iptc.pData_), static_cast<int>(iptc.size_));
    }
    // An image without XMP gives an empty packet here.
    dict->xmpPacket = QByteArray::fromStdString(image->xmpPacket());
    if (image->iccProfileDefined())
        dict->iccProfile = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_),
                                      static_cast<int>(image->iccProfile()->size_));
    // DPIWidth and DPIHeight are the resolution keys the writer reads; the caller passes the
    // source's dpi explicitly.
    dict->values.insert(QStringLiteral("DPIWidth"), dpi);
    dict->values.insert(QStringLiteral("DPIHeight"), dpi);
    return dict;
}

// The parsed metadata of a written or fixture file, compared field by field between source and
// output.
struct Metadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    QByteArray icc;
};

Metadata metadataOf(const QString& path)
{
    Metadata m;
    auto image = Exiv2::ImageFactory::open(nativePath(path));
    image->readMetadata();
    m.exif = image->exifData();
    m.iptc = image->iptcData();
    m.xmp = image->xmpData();
    if (image->iccProfileDefined())
        m.icc = QByteArray(reinterpret_cast<const char*>(image->iccProfile()->pData_),
                           static_cast<int>(image->iccProfile()->size_));
    return m;
}

// Returns the placeholder "<missing>" for an absent key, so a comparison between two missing
// values still fails an earlier EXPECT_NE.
std::string exifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string("<missing>") : it->toString();
}

// Matches exiv2 group names such as "Sony1" or "Thumbnail", which is how the maker note and the
// thumbnail directory are found.
bool hasGroup(const Exiv2::ExifData& exif, const std::string& group)
{
    for (const auto& datum : exif)
        if (datum.groupName() == group) return true;
    return false;
}

bool write(const QString& path, const QString& type, const QImage& image, const PropertyDictionaryPtr& properties)
{
    // The 1 is the number of images the destination is told to take; adding none or two makes
    // finalize fail.
    ImageDestination destination(path, type, 1);
    // The container-level properties stay empty; all metadata under test travels with the image in
    // addImage.
    destination.setProperties(std::make_shared<PropertyDictionary>());
    destination.addImage(image, properties);
    const bool ok = destination.finalize();
    // The error text is reported here, while the caller's ASSERT_TRUE stops the test.
    if (!ok) ADD_FAILURE() << "finalize: " << destination.errorText().toStdString();
    return ok;
}

int dpiOf(const QImage& image)
{
    // 0.0254 metres per inch: 11811 dots per metre is 300 dpi after rounding.
    return qRound(image.dotsPerMeterX() * 0.0254);
}

TEST(ImageDestinationJpeg, ACropKeepsCameraAndGpsAndFitsTheRest)
{
    const QString sourcePath = testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg"));
    const QImage source(sourcePath);
    ASSERT_EQ(source.size(), QSize(730, 547));
    // A 300 by 200 crop from (100, 50), so the fitted dimensions checked below differ from the
    // source's 730 by 547.
    const QImage crop = source.copy(100, 50, 300, 200);
    const auto dict = dictionaryOf(sourcePath, 72);
    ASSERT_FALSE(dict->exifBlock.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.jpg"));
    ASSERT_TRUE(write(path, QStringLiteral("public.jpeg"), crop, dict));

    const QImage back(path);
    ASSERT_EQ(back.size(), crop.size());
    EXPECT_EQ(dpiOf(back), 72);  // JFIF density, read by Qt
    // JPEG is lossy, so only a bounded per-channel difference is required.
    EXPECT_LE(maxChannelError(back, crop), 64);  // quality 95 of a photograph

    const Metadata before = metadataOf(sourcePath);
    const Metadata after = metadataOf(path);
    // Every key must exist in the source and come out with the same text, so camera settings and
    // GPS are carried unchanged.
    for (const char* key :
         {"Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLongitudeRef",
          "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSAltitude", "Exif.Image.Make", "Exif.Image.Model",
          "Exif.Photo.ExposureTime", "Exif.Photo.FNumber", "Exif.Photo.ISOSpeedRatings", "Exif.Photo.FocalLength",
          "Exif.Photo.DateTimeOriginal", "Exif.Photo.ExposureProgram", "Exif.Photo.Flash"}) {
        EXPECT_NE(exifText(before.exif, key), "<missing>") << key;
        EXPECT_EQ(exifText(after.exif, key), exifText(before.exif, key)) << key;
    }
    EXPECT_TRUE(hasGroup(after.exif, "Sony1"));  // the maker note came along
    // The pixel dimensions are rewritten to the crop's size, not kept from the source.
    EXPECT_EQ(exifText(after.exif, "Exif.Photo.PixelXDimension"), "300");
    EXPECT_EQ(exifText(after.exif, "Exif.Photo.PixelYDimension"), "200");
    EXPECT_EQ(exifText(after.exif, "Exif.Image.Orientation"), "1");

    // The original carried a thumbnail of the whole picture; the crop must not.
    EXPECT_GT(Exiv2::ExifThumbC(before.exif).copy().size_, 0);
    // A zero-sized copy means exiv2 found no thumbnail, and the group check confirms no thumbnail
    // tags remain.
    EXPECT_EQ(Exiv2::ExifThumbC(after.exif).copy().size_, 0);
    EXPECT_FALSE(hasGroup(after.exif, "Thumbnail"));
    // Only the target file is left, so the write leaves no temporary file in the folder.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("crop.jpg")});
}

TEST(ImageDestinationJpeg, UprightPixelsAreDeclaredUprightWithTheSourceResolution)
{
    const QString sourcePath = testenv::fixture(QStringLiteral("jpeg_sony_cybershot_orientation6.jpg"));
    const auto dict = dictionaryOf(sourcePath, 300);
    // The source declares orientation 6; the written pixels are taken as upright, so the output
    // must say 1.
    ASSERT_EQ(exifText(metadataOf(sourcePath).exif, "Exif.Image.Orientation"), "6");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upright.jpg"));
    // A generated 90 by 60 gradient replaces the source pixels entirely, while the metadata and
    // the 300 dpi come from the source.
    ASSERT_TRUE(write(path, QStringLiteral("public.jpeg"), gradientPicture(90, 60), dict));
    const Metadata after = metadataOf(path);
    EXPECT_EQ(exifText(after.exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Exiv2::ExifThumbC(after.exif).copy().size_, 0);
    EXPECT_EQ(dpiOf(QImage(path)), 300);
}

TEST(ImageDestinationJpeg, IptcAndTheRgbProfileComeAlong)
{
    const QString sourcePath = testenv::fixture(QStringLiteral("jpeg_fujifilm_s2pro_gps_iptc.jpg"));
    const auto dict = dictionaryOf(sourcePath, 72);
    ASSERT_FALSE(dict->iptcBlock.isEmpty());
    ASSERT_FALSE(dict->iccProfile.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("iptc.jpg"));
    ASSERT_TRUE(write(path, QStringLiteral("public.jpeg"), QImage(sourcePath).copy(0, 0, 200, 100), dict));

    const Metadata before = metadataOf(sourcePath);
    const Metadata after = metadataOf(path);
    for (const char* key : {"Iptc.Application2.ObjectName", "Iptc.Application2.Caption", "Iptc.Application2.Byline",
                            "Iptc.Application2.Keywords", "Iptc.Application2.CountryName",
                            "Iptc.Application2.Copyright"}) {
        // Each IPTC dataset must be present on both sides and have equal text.
        const auto was = before.iptc.findKey(Exiv2::IptcKey(key));
        const auto is = after.iptc.findKey(Exiv2::IptcKey(key));
        ASSERT_NE(was, before.iptc.end()) << key;
        ASSERT_NE(is, after.iptc.end()) << key;
        EXPECT_EQ(is->toString(), was->toString()) << key;
    }
    // The profile is compared byte for byte with what dictionaryOf read.
    EXPECT_EQ(after.icc, dict->iccProfile);
    // GPS comes along from the Exif block of this source too.
    EXPECT_EQ(exifText(after.exif, "Exif.GPSInfo.GPSLongitudeRef"), "W");
}

TEST(ImageDestinationPng, PixelsResolutionExifXmpAndProfile)
{
    const QString sourcePath = testenv::fixture(QStringLiteral("png_rgba_icc_exif_144dpi.png"));
    const QImage source(sourcePath);
    ASSERT_FALSE(source.isNull());
    const QImage crop = source.copy(10, 20, 120, 80);
    const auto dict = dictionaryOf(sourcePath, 144);
    ASSERT_FALSE(dict->exifBlock.isEmpty());
    ASSERT_FALSE(dict->xmpPacket.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.png"));
    ASSERT_TRUE(write(path, QStringLiteral("public.png"), crop, dict));

    const QImage back(path);
    // PNG is lossless, so the crop must come back without any channel difference.
    EXPECT_EQ(maxChannelError(back, crop), 0);
    EXPECT_EQ(dpiOf(back), 144);
    EXPECT_TRUE(back.colorSpace().isValid());  // libpng accepted the profile chunk
    const Metadata after = metadataOf(path);
    // The Exif resolution is rewritten as a rational of the dictionary's 144 dpi.
    EXPECT_EQ(exifText(after.exif, "Exif.Image.XResolution"), "144/1");
    EXPECT_EQ(exifText(after.exif, "Exif.Photo.PixelXDimension"), "120");
    EXPECT_EQ(after.icc, dict->iccProfile);
    // XMP is fitted as well: its pixel width follows the 120-pixel crop.
    const auto width = after.xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelXDimension"));
    ASSERT_NE(width, after.xmp.end());
    EXPECT_EQ(width->toString(), "120");
}

TEST(ImageDestinationPng, AProfileOfAnotherColourSpaceIsLeftOut)
{
    auto dict = dictionaryOf(testenv::fixture(QStringLiteral("png_rgba_icc_exif_144dpi.png")), 144);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grey.png"));
    // A single-channel grey picture cannot use the RGB profile from the dictionary, so the output
    // must carry none.
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(90);
    ASSERT_TRUE(write(path, QStringLiteral("public.png"), grey, dict));
    EXPECT_TRUE(metadataOf(path).icc.isEmpty());
    // The grey level 90 survives, read back as the red channel of an opaque grey.
    EXPECT_EQ(QImage(path).pixelColor(5, 5).red(), 90);
}

TEST(ImageDestinationTiff, TheFileStructureIsTheWrittenOnesAndTheMetadataTheSources)
{
    const QString sourcePath = testenv::fixture(QStringLiteral("tiff_rgb8_icc_srgb_96dpi.tif"));
    const QImage source(sourcePath);
    const QImage crop = source.copy(16, 8, 64, 48);
    const auto dict = dictionaryOf(sourcePath, 96);
    ASSERT_FALSE(dict->exifBlock.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.tif"));
    ASSERT_TRUE(write(path, QStringLiteral("public.tiff"), crop, dict));

    // libtiff is used directly, so the tags are checked as written in the file rather than as Qt
    // interprets them.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    float xres = 0;
    uint32_t iccSize = 0;
    void* iccData = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    // The profile pointer belongs to the TIFF handle, so the bytes are copied before TIFFClose
    // frees them.
    const bool hasIcc = TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &iccData);
    const QByteArray icc = hasIcc ? QByteArray(static_cast<const char*>(iccData), static_cast<int>(iccSize)) : QByteArray();
    TIFFClose(tif);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    // 96 dpi comes from the dictionary written into the TIFF's resolution tag.
    EXPECT_FLOAT_EQ(xres, 96.0f);
    ASSERT_TRUE(hasIcc);
    EXPECT_EQ(icc, dict->iccProfile);

    EXPECT_EQ(maxChannelError(QImage(path), crop), 0);
    // The project's own TIFF reader must see the same profile libtiff found.
    platform::TiffPicture facts;
    ASSERT_TRUE(facts.open(path));
    EXPECT_EQ(facts.colorProfile(), dict->iccProfile);
}

// A JPEG whose Exif directory holds fields of no known type and no value, one of them at the
// number of MinSampleValue: written into a TIFF's own directory they made the saved crop a file
// that no reader opens. The save leaves them out and the crop reads back.
TEST(ImageDestinationTiff, FieldsWithoutAValueStayOutOfTheFilesDirectory)
{
    const QString sourcePath = testenv::fixture(QStringLiteral("jpeg_exif_fields_without_type.jpg"));
    // The dictionary is taken from the project's decoder, as the application would get it, rather
    // than from dictionaryOf.
    const platform::DecodedImage decoded = platform::ImageDecoder::decode(sourcePath);
    ASSERT_FALSE(decoded.picture.isNull());
    ASSERT_TRUE(decoded.imageProperties);
    ASSERT_FALSE(decoded.imageProperties->exifBlock.isEmpty());
    // A 119 by 117 crop from (121, 32).
    const QImage crop = decoded.picture.copy(121, 32, 119, 117);

    QTemporaryDir dir;
    for (const char* type : {"public.tiff", "public.jpeg", "public.png"}) {
        SCOPED_TRACE(type);
        // The suffix is the type after "public.", e.g. "public.tiff".mid(7) gives "tiff", so the
        // files are crop.tiff, crop.jpeg and crop.png.
        const QString path = dir.filePath(QStringLiteral("crop.") + QLatin1String(type).mid(7));
        ASSERT_TRUE(write(path, QLatin1String(type), crop, decoded.imageProperties));
        const QImage back(path);
        EXPECT_EQ(back.size(), crop.size());
    }

    TIFF* tif = TIFFOpen(QFile::encodeName(dir.filePath(QStringLiteral("crop.tiff"))).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    uint16_t minSample = 0;
    // The valueless field at MinSampleValue's number must not reach the TIFF directory, so libtiff
    // finds no such tag.
    EXPECT_FALSE(TIFFGetField(tif, TIFFTAG_MINSAMPLEVALUE, &minSample));
    TIFFClose(tif);
    EXPECT_EQ(width, 119u);
    // What the source says beside the broken fields comes along.
    const Metadata written = metadataOf(dir.filePath(QStringLiteral("crop.tiff")));
    EXPECT_EQ(exifText(written.exif, "Exif.Image.Orientation"), "1");
}

TEST(ImageDestinationGif, WritesAGif)
{
    const QString sourcePath = testenv::fixture(QStringLiteral("gif_logo_transparent.gif"));
    const QImage source(sourcePath);
    ASSERT_FALSE(source.isNull());
    // Integer halves of the source size, so an odd size rounds down.
    const QImage crop = source.copy(0, 0, source.width() / 2, source.height() / 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crop.gif"));
    ASSERT_TRUE(write(path, QStringLiteral("com.compuserve.gif"), crop, dictionaryOf(sourcePath, 72)));
    // Every GIF begins with "GIF8", whether it is GIF87a or GIF89a.
    EXPECT_EQ(readAll(path).left(4), QByteArray("GIF8"));
    const QImage back(path);
    EXPECT_EQ(back.size(), crop.size());
    // The write leaves nothing in the folder besides the target.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("crop.gif")});
}

TEST(ImageDestinationGif, FewColoursSurviveExactly)
{
    // Only two colours, so a GIF palette can hold them exactly and the comparison can demand zero
    // error.
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 40));
    for (int x = 0; x < 10; ++x) picture.setPixel(x, 5, qRgb(0, 0, 255));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("few.gif"));
    // A null property dictionary is accepted for a write.
    ASSERT_TRUE(write(path, QStringLiteral("com.compuserve.gif"), picture, nullptr));
    EXPECT_EQ(maxChannelError(QImage(path), picture), 0);
}

// Without a resolution in the dictionary the picture's own one is written.
TEST(ImageDestination, ThePicturesResolutionWhenTheDictionaryHasNone)
{
    QImage picture = gradientPicture();
    picture.setDotsPerMeterX(11811);  // 300 dpi
    picture.setDotsPerMeterY(5906);   // 150 dpi
    QTemporaryDir dir;
    for (const char* type : {"public.jpeg", "public.png", "public.tiff"}) {
        SCOPED_TRACE(type);
        // The same extensionless path is overwritten for each type, so reading back relies on Qt
        // detecting the format from the content.
        const QString path = dir.filePath(QStringLiteral("plain"));
        // An empty dictionary has no DPI keys, so the picture's own dots per metre must be
        // written.
        ASSERT_TRUE(write(path, QString::fromLatin1(type), picture, std::make_shared<PropertyDictionary>()));
        const QImage back(path);
        EXPECT_EQ(qRound(back.dotsPerMeterX() * 0.0254), 300);
        EXPECT_EQ(qRound(back.dotsPerMeterY() * 0.0254), 150);
    }
}

// A PNG source's pixels per metre come back as they were when the resolution is the one they give;
// a changed resolution is converted once, from its dots per inch.
TEST(ImageDestinationPng, ThePixelsPerMetreOfAnUnchangedResolutionComeBackExactly)
{
    struct Case { const char* name; qlonglong sourcePerMetre; double dpi; int expected; };
    // Each case sets DPI and optionally the PNG source's pixels per metre; when both agree, e.g.
    // 3780 per metre and 96 dpi, the count is kept, while 300 dpi gives 300 / 0.0254 = 11811.02,
    // rounded to 11811, and 25 dpi without a source count gives 984.25, rounded to 984.
    const Case cases[] = {
        {"unchanged 1000 per metre (25 dpi)", 1000, 25, 1000},
        {"unchanged 3780 per metre (96 dpi)", 3780, 96, 3780},
        {"changed to 300 dpi", 1000, 300, 11811},
        {"no source count", 0, 25, 984},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dict = std::make_shared<PropertyDictionary>();
        dict->values.insert(QStringLiteral("DPIWidth"), c.dpi);
        dict->values.insert(QStringLiteral("DPIHeight"), c.dpi);
        // A zero count stands for a dictionary with no {PNG} entry at all.
        if (c.sourcePerMetre > 0) {
            auto png = std::make_shared<PropertyDictionary>();
            png->values.insert(QStringLiteral("XPixelsPerMeter"), c.sourcePerMetre);
            png->values.insert(QStringLiteral("YPixelsPerMeter"), c.sourcePerMetre);
            // The PNG values sit in a nested dictionary stored as a QVariant under the "{PNG}"
            // key.
            dict->values.insert(QStringLiteral("{PNG}"), QVariant::fromValue(PropertyDictionaryPtr(png)));
        }
        const QString path = dir.filePath(QStringLiteral("resolution.png"));
        ASSERT_TRUE(write(path, QStringLiteral("public.png"), gradientPicture(), dict));
        const QImage back(path);
        EXPECT_EQ(back.dotsPerMeterX(), c.expected);
        EXPECT_EQ(back.dotsPerMeterY(), c.expected);
    }
}

// IPTC and XMP need no change for the picture written, so they are carried as they were read: an
// IPTC time without a zone gains none, and an XMP packet keeps its rdf:about, byte for byte where
// nothing in it describes the picture's layout, and otherwise with the layout fitted.
TEST(ImageDestinationBlocks, IptcAndXmpAreCarriedAsTheyWereRead)
{
    // A hand-built IPTC block; the JPEG and TIFF outputs must contain these exact bytes.
    const QByteArray iptc = QByteArray("\x1c\x02\x00\x00\x02\x00\x04", 7)
                            + QByteArray("\x1c\x02\x37\x00\x08", 5) + "20020916"
                            + QByteArray("\x1c\x02\x3c\x00\x06", 5) + "143947"
                            + QByteArray("\x1c\x02\x05\x00\x07", 5) + "Harvest";
    const QByteArray plainXmp =
        "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='uuid:568d88a9-ca32-11d6-80f9-8992130c6a25' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format></rdf:Description>"
        "</rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
    const QByteArray layoutXmp =
        "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='uuid:568d88a9-ca32-11d6-80f9-8992130c6a25' "
        "xmlns:exif='http://ns.adobe.com/exif/1.0/'><exif:PixelXDimension>3000</exif:PixelXDimension>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>";
    QTemporaryDir dir;
    for (const char* type : {"public.jpeg", "public.tiff", "public.png"}) {
        // The plain packet has no layout fields, while the layout packet names a pixel width of
        // 3000 that the written picture does not have.
        for (const QByteArray& xmp : {plainXmp, layoutXmp}) {
            SCOPED_TRACE(std::string(type) + (xmp == plainXmp ? " plain XMP" : " XMP with the layout"));
            auto dict = std::make_shared<PropertyDictionary>();
            dict->iptcBlock = iptc;
            dict->xmpPacket = xmp;
            // One path is reused and overwritten for every type and packet.
            const QString path = dir.filePath(QStringLiteral("blocks"));
            ASSERT_TRUE(write(path, QString::fromLatin1(type), gradientPicture(), dict));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray written = file.readAll();
            // For PNG neither the raw IPTC bytes nor the TimeCreated dataset are checked.
            if (QByteArray(type) != "public.png") {
                // The datasets as they were, the time without "+0000".
                EXPECT_TRUE(written.contains(iptc)) << type;
            }
            const Metadata after = metadataOf(path);
            if (QByteArray(type) != "public.png") {
                const auto time = after.iptc.findKey(Exiv2::IptcKey("Iptc.Application2.TimeCreated"));
                ASSERT_NE(time, after.iptc.end());
            }
            if (xmp == plainXmp) {
                // With nothing to fit, the packet must appear unchanged in the file.
                EXPECT_TRUE(written.contains(plainXmp));
            } else {
                // The fitted packet keeps the source's rdf:about value, and it must not be written
                // as an empty rdf:about.
                EXPECT_TRUE(written.contains("uuid:568d88a9-ca32-11d6-80f9-8992130c6a25"));
                EXPECT_FALSE(written.contains("rdf:about=\"\""));
                const auto width = after.xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelXDimension"));
                ASSERT_NE(width, after.xmp.end());
                // The width is fitted to the written gradient, which the test expects to be 40
                // pixels wide.
                EXPECT_EQ(width->toString(), "40");
            }
        }
    }
}

TEST(ImageDestination, UnknownTypesAndWrongImageCountsWriteNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.img"));
    // An empty type, an unknown one and "public.heic" must all fail and give a non-empty error
    // text.
    for (const QString& type : {QString(), QStringLiteral("public.unknown"), QStringLiteral("public.heic")}) {
        ImageDestination destination(path, type, 1);
        destination.addImage(gradientPicture(), nullptr);
        EXPECT_FALSE(destination.finalize()) << type.toStdString();
        EXPECT_FALSE(destination.errorText().isEmpty());
    }
    {
        // Finalizing with no image added fails.
        ImageDestination none(path, QStringLiteral("public.png"), 1);
        EXPECT_FALSE(none.finalize());
    }
    {
        ImageDestination two(path, QStringLiteral("public.png"), 1);
        two.addImage(gradientPicture(), nullptr);
        two.addImage(gradientPicture(), nullptr);
        EXPECT_FALSE(two.finalize());
    }
    {
        ImageDestination nullImage(path, QStringLiteral("public.png"), 1);
        // A null QImage counts as no usable image.
        nullImage.addImage(QImage(), nullptr);
        EXPECT_FALSE(nullImage.finalize());
    }
    // None of the failed destinations left a file or temporary in the folder.
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

// Parameterised by type identifier, so every writable format goes through the same failure cases.
class ImageDestinationFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(ImageDestinationFailure, AFailedWriteLeavesTheExistingFileAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("existing"));
    const QByteArray original("the old file, which must survive");
    ASSERT_TRUE(writeAll(target, original));
    const auto dict = dictionaryOf(testenv::fixture(QStringLiteral("jpeg_sony_dsc-hx5v_gps.jpg")), 72);
    {
        ImageDestination destination(target, QString::fromLatin1(GetParam()), 1);
        destination.addImage(noisePicture(200, 200), dict);
        // The 16 KiB file-size limit holds only inside this block; the 200 by 200 noise picture is
        // expected to need more, so finalize must fail.
        FileSizeLimit limit(16384);
        EXPECT_FALSE(destination.finalize());
    }
    {
        // A limit one byte below the size of the whole file: the end is written last.
        const QString probe = dir.filePath(QStringLiteral("probe"));
        // A first write without a limit measures the full file size for the same picture and
        // dictionary.
        ImageDestination first(probe, QString::fromLatin1(GetParam()), 1);
        first.addImage(noisePicture(200, 100), dict);
        ASSERT_TRUE(first.finalize());
        const qint64 fullSize = QFileInfo(probe).size();
        // The probe is removed so the final folder check sees only the target.
        ASSERT_TRUE(QFile::remove(probe));

        ImageDestination destination(target, QString::fromLatin1(GetParam()), 1);
        destination.addImage(noisePicture(200, 100), dict);
        // One byte short of that size, the write fails only at its very end, after everything
        // before has been written.
        FileSizeLimit limit(static_cast<rlim_t>(fullSize - 1));
        EXPECT_FALSE(destination.finalize());
    }
    {
        // The target is a regular file, so a path inside it cannot be created and the write fails
        // before writing anything.
        ImageDestination destination(target + QStringLiteral("/inside"), QString::fromLatin1(GetParam()), 1);
        destination.addImage(gradientPicture(), dict);
        EXPECT_FALSE(destination.finalize());
    }
    // After all three failures the old content is still in the target, and no temporary file
    // remains beside it.
    EXPECT_EQ(readAll(target), original);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("existing")});
}

// Each of the four types runs the failure test, named from its identifier by
// typeIdentifierTestName.
INSTANTIATE_TEST_SUITE_P(Types, ImageDestinationFailure,
                         ::testing::Values("public.jpeg", "public.png", "public.tiff", "com.compuserve.gif"),
                         typeIdentifierTestName);

} // namespace
