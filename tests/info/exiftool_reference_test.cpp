#include "info/EfixLuokka.h"
#include "info/MetadataFlattener.h"
#include "info/TermiModule.h"
#include "platform/base/NumberFormat.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

// What the information list shows of every fixture, checked against the exiftool references beside
// it (FILE.exiftool.json: numeric values, FILE.exiftool.txt: readable names and values) wherever both
// name the same tag. The tables below are also the record of where the two differ, and why.

namespace {

// How a value of ours is compared with exiftool's numeric (-n) value.
enum class Compare {
    Number,        // the same number (exiftool rounds to 10 significant digits)
    FirstNumber,   // our number equals the first of exiftool's numbers ("16 16 16" bits per sample)
    Text,          // the same text, blanks around it aside
    Numbers,       // the same list of numbers: ours joined with "  |  ", exiftool's with blanks
    Version,       // exiftool's "0220" is our dotted "2.2" (a final 0 left out, as the reader gives it)
    ApexAperture,  // ours is the stored APEX value; exiftool's -n value is the f-number 2^(v/2)
    ApexTime,      // ours is the stored APEX value; exiftool's -n value is the time 2^(-v)
    Inverse,       // ours is the stored PNG gamma; exiftool shows its inverse (2.2 for .45455)
    IptcDate,      // ours keeps the stored digits "20020916"; exiftool writes "2002:09:16"
};

struct Counterpart {
    const char* group;      // our group
    const char* key;        // our key
    const char* exiftool;   // exiftool's tags, "Group:Name", the first present one counts ("|" between)
    const char* name;       // exiftool's readable name in the .txt reference ("|" between several)
    const char* ours;       // our readable name (differences are exiftool's own wording)
    Compare compare;
};

// Our names where exiftool's differ are the list's own names: the key split into words (or left as
// the key when the list has no name for it), where exiftool has a name of its own ("Camera Model
// Name", "ISO", "Create Date", "Date/Time Original") or calls the value by what it shows rather
// than by the tag ("Exposure Compensation", "Exif Image Width").
const Counterpart kCounterparts[] = {
    {"Image", "PixelWidth", "File:ImageWidth|PNG:ImageWidth|GIF:ImageWidth|EXIF:ImageWidth", "Image Width", "Pixel Width", Compare::Number},
    {"Image", "PixelHeight", "File:ImageHeight|PNG:ImageHeight|GIF:ImageHeight|EXIF:ImageHeight", "Image Height", "Pixel Height", Compare::Number},
    {"Image", "Depth", "File:BitsPerSample|PNG:BitDepth|EXIF:BitsPerSample|Photoshop:BitDepth", "Bits Per Sample|Bit Depth", "Depth", Compare::FirstNumber},
    {"Image", "Orientation", "EXIF:Orientation", "Orientation", "Orientation", Compare::Number},
    {"Image", "DPIWidth", "EXIF:XResolution|JFIF:XResolution|Photoshop:XResolution", "X Resolution", "DPI Width", Compare::Number},
    {"Image", "DPIHeight", "EXIF:YResolution|JFIF:YResolution|Photoshop:YResolution", "Y Resolution", "DPI Height", Compare::Number},
    {"Image", "ProfileName", "ICC_Profile:ProfileDescription", "Profile Description", "Profile Name", Compare::Text},
    {"{TIFF}", "Make", "EXIF:Make", "Make", "Make", Compare::Text},
    {"{TIFF}", "Model", "EXIF:Model", "Camera Model Name", "Model", Compare::Text},
    {"{TIFF}", "Orientation", "EXIF:Orientation", "Orientation", "Orientation", Compare::Number},
    {"{TIFF}", "XResolution", "EXIF:XResolution", "X Resolution", "XResolution", Compare::Number},
    {"{TIFF}", "YResolution", "EXIF:YResolution", "Y Resolution", "YResolution", Compare::Number},
    {"{TIFF}", "ResolutionUnit", "EXIF:ResolutionUnit", "Resolution Unit", "Resolution Unit", Compare::Number},
    {"{TIFF}", "Software", "EXIF:Software", "Software", "Software", Compare::Text},
    {"{TIFF}", "DateTime", "EXIF:ModifyDate", "Modify Date", "Date Time", Compare::Text},
    {"{TIFF}", "YCbCrPositioning", "EXIF:YCbCrPositioning", "Y Cb Cr Positioning", "YCbCrPositioning", Compare::Number},
    {"{TIFF}", "Artist", "EXIF:Artist", "Artist", "Artist", Compare::Text},
    {"{TIFF}", "Copyright", "EXIF:Copyright", "Copyright", "Copyright", Compare::Text},
    {"{TIFF}", "ImageDescription", "EXIF:ImageDescription", "Image Description", "ImageDescription", Compare::Text},
    {"{TIFF}", "ReferenceBlackWhite", "EXIF:ReferenceBlackWhite", "Reference Black White", "ReferenceBlackWhite", Compare::Numbers},
    {"{TIFF}", "WhitePoint", "EXIF:WhitePoint", "White Point", "White Point", Compare::Numbers},
    {"{TIFF}", "PrimaryChromaticities", "EXIF:PrimaryChromaticities", "Primary Chromaticities", "Primary Chromaticities", Compare::Numbers},
    {"{TIFF}", "XPTitle", "EXIF:XPTitle", "XP Title", "XPTitle", Compare::Text},
    {"{TIFF}", "XPComment", "EXIF:XPComment", "XP Comment", "XPComment", Compare::Text},
    {"{TIFF}", "XPAuthor", "EXIF:XPAuthor", "XP Author", "XPAuthor", Compare::Text},
    {"{TIFF}", "XPKeywords", "EXIF:XPKeywords", "XP Keywords", "XPKeywords", Compare::Text},
    {"{TIFF}", "XPSubject", "EXIF:XPSubject", "XP Subject", "XPSubject", Compare::Text},
    {"{TIFF}", "OriginalRawFileName", "EXIF:OriginalRawFileName", "Original Raw File Name", "OriginalRawFileName", Compare::Text},
    {"{TIFF}", "ProfileName", "EXIF:ProfileName", "Profile Name", "Profile Name", Compare::Text},
    {"{TIFF}", "Compression", "EXIF:Compression", "Compression", "Compression", Compare::Number},
    {"{TIFF}", "PhotometricInterpretation", "EXIF:PhotometricInterpretation", "Photometric Interpretation", "Photometric Interpretation", Compare::Number},
    {"{Exif}", "ExposureTime", "EXIF:ExposureTime", "Exposure Time", "Exposure Time", Compare::Number},
    {"{Exif}", "FNumber", "EXIF:FNumber", "F Number", "F Number", Compare::Number},
    {"{Exif}", "ExposureProgram", "EXIF:ExposureProgram", "Exposure Program", "Exposure Program", Compare::Number},
    {"{Exif}", "ISOSpeedRatings", "EXIF:ISO", "ISO", "ISO Speed Ratings", Compare::Numbers},
    {"{Exif}", "ExifVersion", "EXIF:ExifVersion", "Exif Version", "Exif Version", Compare::Version},
    {"{Exif}", "DateTimeOriginal", "EXIF:DateTimeOriginal", "Date/Time Original", "Date Time Original", Compare::Text},
    {"{Exif}", "DateTimeDigitized", "EXIF:CreateDate", "Create Date", "Date Time Digitized", Compare::Text},
    {"{Exif}", "ComponentsConfiguration", "EXIF:ComponentsConfiguration", "Components Configuration", "Components Configuration", Compare::Numbers},
    {"{Exif}", "CompressedBitsPerPixel", "EXIF:CompressedBitsPerPixel", "Compressed Bits Per Pixel", "Compressed Bits Per Pixel", Compare::Number},
    {"{Exif}", "ShutterSpeedValue", "EXIF:ShutterSpeedValue", "Shutter Speed Value", "Shutter Speed Value", Compare::ApexTime},
    {"{Exif}", "ApertureValue", "EXIF:ApertureValue", "Aperture Value", "Aperture Value", Compare::ApexAperture},
    {"{Exif}", "BrightnessValue", "EXIF:BrightnessValue", "Brightness Value", "Brightness Value", Compare::Number},
    {"{Exif}", "ExposureBiasValue", "EXIF:ExposureCompensation", "Exposure Compensation", "Exposure Bias Value", Compare::Number},
    {"{Exif}", "MaxApertureValue", "EXIF:MaxApertureValue", "Max Aperture Value", "Max Aperture Value", Compare::ApexAperture},
    {"{Exif}", "MeteringMode", "EXIF:MeteringMode", "Metering Mode", "Metering Mode", Compare::Number},
    {"{Exif}", "LightSource", "EXIF:LightSource", "Light Source", "Light Source", Compare::Number},
    {"{Exif}", "Flash", "EXIF:Flash", "Flash", "Flash", Compare::Number},
    {"{Exif}", "FocalLength", "EXIF:FocalLength", "Focal Length", "Focal Length", Compare::Number},
    {"{Exif}", "UserComment", "EXIF:UserComment", "User Comment", "User Comment", Compare::Text},
    {"{Exif}", "FlashPixVersion", "EXIF:FlashpixVersion", "Flashpix Version", "FlashPix Version", Compare::Version},
    {"{Exif}", "ColorSpace", "EXIF:ColorSpace", "Color Space", "Color Space", Compare::Number},
    {"{Exif}", "PixelXDimension", "EXIF:ExifImageWidth", "Exif Image Width", "Pixel XDimension", Compare::Number},
    {"{Exif}", "PixelYDimension", "EXIF:ExifImageHeight", "Exif Image Height", "Pixel YDimension", Compare::Number},
    {"{Exif}", "FocalPlaneXResolution", "EXIF:FocalPlaneXResolution", "Focal Plane X Resolution", "Focal Plane XResolution", Compare::Number},
    {"{Exif}", "FocalPlaneYResolution", "EXIF:FocalPlaneYResolution", "Focal Plane Y Resolution", "Focal Plane YResolution", Compare::Number},
    {"{Exif}", "FocalPlaneResolutionUnit", "EXIF:FocalPlaneResolutionUnit", "Focal Plane Resolution Unit", "Focal Plane Resolution Unit", Compare::Number},
    {"{Exif}", "SensingMethod", "EXIF:SensingMethod", "Sensing Method", "Sensing Method", Compare::Number},
    {"{Exif}", "FileSource", "EXIF:FileSource", "File Source", "File Source", Compare::Number},
    {"{Exif}", "SceneType", "EXIF:SceneType", "Scene Type", "Scene Type", Compare::Number},
    {"{Exif}", "CustomRendered", "EXIF:CustomRendered", "Custom Rendered", "Custom Rendered", Compare::Number},
    {"{Exif}", "ExposureMode", "EXIF:ExposureMode", "Exposure Mode", "Exposure Mode", Compare::Number},
    {"{Exif}", "WhiteBalance", "EXIF:WhiteBalance", "White Balance", "White Balance", Compare::Number},
    {"{Exif}", "SceneCaptureType", "EXIF:SceneCaptureType", "Scene Capture Type", "Scene Capture Type", Compare::Number},
    {"{Exif}", "Contrast", "EXIF:Contrast", "Contrast", "Contrast", Compare::Number},
    {"{Exif}", "Saturation", "EXIF:Saturation", "Saturation", "Saturation", Compare::Number},
    {"{Exif}", "Sharpness", "EXIF:Sharpness", "Sharpness", "Sharpness", Compare::Number},
    {"{GPS}", "GPSVersion", "EXIF:GPSVersionID", "GPS Version ID", "GPSVersion", Compare::Numbers},
    {"{GPS}", "LatitudeRef", "EXIF:GPSLatitudeRef", "GPS Latitude Ref", "Latitude Ref", Compare::Text},
    {"{GPS}", "Latitude", "EXIF:GPSLatitude", "GPS Latitude", "Latitude", Compare::Number},
    {"{GPS}", "LongitudeRef", "EXIF:GPSLongitudeRef", "GPS Longitude Ref", "Longitude Ref", Compare::Text},
    {"{GPS}", "Longitude", "EXIF:GPSLongitude", "GPS Longitude", "Longitude", Compare::Number},
    {"{GPS}", "AltitudeRef", "EXIF:GPSAltitudeRef", "GPS Altitude Ref", "AltitudeRef", Compare::Number},
    {"{GPS}", "Altitude", "EXIF:GPSAltitude", "GPS Altitude", "Altitude", Compare::Number},
    {"{GPS}", "TimeStamp", "EXIF:GPSTimeStamp", "GPS Time Stamp", "Time Stamp", Compare::Text},
    {"{GPS}", "Status", "EXIF:GPSStatus", "GPS Status", "Status", Compare::Text},
    {"{GPS}", "MeasureMode", "EXIF:GPSMeasureMode", "GPS Measure Mode", "MeasureMode", Compare::Number},
    {"{GPS}", "SpeedRef", "EXIF:GPSSpeedRef", "GPS Speed Ref", "SpeedRef", Compare::Text},
    {"{GPS}", "Speed", "EXIF:GPSSpeed", "GPS Speed", "Speed", Compare::Number},
    {"{GPS}", "TrackRef", "EXIF:GPSTrackRef", "GPS Track Ref", "TrackRef", Compare::Text},
    {"{GPS}", "Track", "EXIF:GPSTrack", "GPS Track", "Track", Compare::Number},
    {"{GPS}", "ImgDirectionRef", "EXIF:GPSImgDirectionRef", "GPS Img Direction Ref", "ImgDirectionRef", Compare::Text},
    {"{GPS}", "ImgDirection", "EXIF:GPSImgDirection", "GPS Img Direction", "ImgDirection", Compare::Number},
    {"{GPS}", "MapDatum", "EXIF:GPSMapDatum", "GPS Map Datum", "MapDatum", Compare::Text},
    {"{GPS}", "DateStamp", "EXIF:GPSDateStamp", "GPS Date Stamp", "Date Stamp", Compare::Text},
    {"{GPS}", "Differential", "EXIF:GPSDifferential", "GPS Differential", "Differential", Compare::Number},
    {"{IPTC}", "ObjectName", "IPTC:ObjectName", "Object Name", "ObjectName", Compare::Text},
    {"{IPTC}", "Caption/Abstract", "IPTC:Caption-Abstract", "Caption-Abstract", "Caption/Abstract", Compare::Text},
    {"{IPTC}", "Byline", "IPTC:By-line", "By-line", "Byline", Compare::Text},
    {"{IPTC}", "BylineTitle", "IPTC:By-lineTitle", "By-line Title", "BylineTitle", Compare::Text},
    {"{IPTC}", "Keywords", "IPTC:Keywords", "Keywords", "Keywords", Compare::Text},
    {"{IPTC}", "Province/State", "IPTC:Province-State", "Province-State", "Province/State", Compare::Text},
    {"{IPTC}", "Country/PrimaryLocationName", "IPTC:Country-PrimaryLocationName", "Country-Primary Location Name", "Country/PrimaryLocationName", Compare::Text},
    {"{IPTC}", "CopyrightNotice", "IPTC:CopyrightNotice", "Copyright Notice", "CopyrightNotice", Compare::Text},
    {"{IPTC}", "Credit", "IPTC:Credit", "Credit", "Credit", Compare::Text},
    {"{IPTC}", "Source", "IPTC:Source", "Source", "Source", Compare::Text},
    {"{IPTC}", "Headline", "IPTC:Headline", "Headline", "Headline", Compare::Text},
    {"{IPTC}", "Category", "IPTC:Category", "Category", "Category", Compare::Text},
    {"{IPTC}", "SupplementalCategory", "IPTC:SupplementalCategories", "Supplemental Categories", "SupplementalCategory", Compare::Text},
    {"{IPTC}", "Urgency", "IPTC:Urgency", "Urgency", "Urgency", Compare::Number},
    {"{IPTC}", "Writer/Editor", "IPTC:Writer-Editor", "Writer-Editor", "Writer/Editor", Compare::Text},
    {"{IPTC}", "DateCreated", "IPTC:DateCreated", "Date Created", "Date Created", Compare::IptcDate},
    {"{JFIF}", "JFIFVersion", "JFIF:JFIFVersion", "JFIF Version", "JFIFVersion", Compare::Numbers},
    {"{JFIF}", "XDensity", "JFIF:XResolution", "X Resolution", "XDensity", Compare::Number},
    {"{JFIF}", "YDensity", "JFIF:YResolution", "Y Resolution", "YDensity", Compare::Number},
    {"{JFIF}", "DensityUnit", "JFIF:ResolutionUnit", "Resolution Unit", "DensityUnit", Compare::Number},
    {"{PNG}", "Gamma", "PNG:Gamma", "Gamma", "Gamma", Compare::Inverse},
    {"{PNG}", "XPixelsPerMeter", "PNG:PixelsPerUnitX", "Pixels Per Unit X", "XPixelsPerMeter", Compare::Number},
    {"{PNG}", "YPixelsPerMeter", "PNG:PixelsPerUnitY", "Pixels Per Unit Y", "YPixelsPerMeter", Compare::Number},
    {"{PNG}", "InterlaceType", "PNG:Interlace", "Interlace", "InterlaceType", Compare::Number},
    {"{PNG}", "Comment", "PNG:Comment", "Comment", "Comment", Compare::Text},
    {"{PNG}", "ModificationTime", "PNG:ModifyDate", "Modify Date", "ModificationTime", Compare::Text},
};

// Values that differ on purpose in one fixture.
struct KnownDifference {
    const char* fixture;
    const char* group;
    const char* key;
    const char* why;
};
const KnownDifference kKnownDifferences[] = {
    {"jpeg_truncated.jpg", "Image", "DPIWidth", "JFIF units 0 give an aspect ratio (1:1), no resolution: the reader gives 72"},
    {"jpeg_truncated.jpg", "Image", "DPIHeight", "likewise"},
};

// exiftool's value in the .txt beside the value text and explanation the list shows, for the coded
// keys, the flash and the exposure time: a null "ours" means the list explains nothing for the code.
struct Phrase {
    const char* key;
    const char* exiftool;
    const char* ours;
};
const Phrase kPhrases[] = {
    {"Orientation", "Horizontal (normal)", "Horizontal [normal]"},
    {"Orientation", "Rotate 90 CW", "Rotate 90 CW"},
    {"ResolutionUnit", "inches", "inch"},
    {"FocalPlaneResolutionUnit", "inches", "inch"},
    {"ColorSpace", "sRGB", "sRGB"},
    {"ColorSpace", "Uncalibrated", "Uncalibrated"},
    {"ExposureProgram", "Program AE", "Normal program"},
    {"ExposureProgram", "Shutter speed priority AE", nullptr},  // the list explains codes 0 to 2 only
    {"MeteringMode", "Multi-segment", "Pattern"},
    {"MeteringMode", "Center-weighted average", "CenterWeightedAverage"},
    {"LightSource", "Unknown", "Unknown"},
    {"Flash", "No Flash", "Flash did not fire"},
    {"Flash", "Off, Did not fire", "Flash did not fire, Compulsory flash suppression"},
    {"Flash", "Fired", "Flash fired"},
    {"FileSource", "Digital Camera", "DSC"},
    {"FileSource", "Unknown (0)", nullptr},
    {"SceneType", "Directly photographed", "A directly photographed image"},
    {"SceneType", "Unknown (0)", nullptr},
    {"SensingMethod", "One-chip color area", "One-chip color area sensor"},
    {"CustomRendered", "Normal", "Normal process"},
    {"ExposureMode", "Auto", "Auto exposure"},
    {"WhiteBalance", "Auto", "Auto white balance"},
    {"SceneCaptureType", "Standard", "Standard"},
    {"Contrast", "Normal", "Normal"},
    {"Saturation", "Normal", "Normal"},
    {"Sharpness", "Normal", "Normal"},
    {"ExposureTime", "1/30", "1/30 sec"},
    {"ExposureTime", "1/90", "1/90 sec"},
    {"ExposureTime", "1/250", "1/250 sec"},
    {"ExposureTime", "1/1695", "1/1695 sec"},
    // exiftool rounds to the nearest 1/n; the list reduces the stored decimal (.044244728655375).
    {"ExposureTime", "1/23", "221/5000 sec"},
};

// How many tags each fixture must have compared, so that a reader change that drops a group shows.
struct Coverage {
    const char* fixture;
    int compared;
};
const Coverage kCoverage[] = {
    {"gif_logo_transparent.gif", 2},          {"jpeg_apex_firmware_lists_byte_texts.jpg", 31},
    {"jpeg_canon_eos_d60_300dpi.jpg", 49},    {"jpeg_fujifilm_s2pro_gps_iptc.jpg", 70},
    {"jpeg_sony_cybershot_orientation6.jpg", 35}, {"jpeg_sony_dsc-hx5v_gps.jpg", 60},
    {"jpeg_truncated.jpg", 8},                {"png_gray_alpha_72dpi.png", 8},
    {"png_rgba_icc_exif_144dpi.png", 14},     {"psd_rgb8_96dpi.psd", 15},
    {"tiff_bilevel_300dpi.tif", 8},           {"tiff_gray8_125dpi.tif", 8},
    {"tiff_rgb16_deflate_72dpi.tif", 10},     {"tiff_rgb8_icc_srgb_96dpi.tif", 9},
};

QJsonObject jsonReference(const QString& fixture)
{
    QFile file(testenv::fixture(fixture + QStringLiteral(".exiftool.json")));
    if (!file.open(QIODevice::ReadOnly)) return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).array().first().toObject();
}

// "[Group] Name : value" lines of the .txt reference, by "Group:Name".
QHash<QString, QString> textReference(const QString& fixture)
{
    QHash<QString, QString> lines;
    QFile file(testenv::fixture(fixture + QStringLiteral(".exiftool.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return lines;
    static const QRegularExpression line(QStringLiteral("^\\[([^\\]]+)\\]\\s+(.*?)\\s*: (.*)$"));
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QRegularExpressionMatch m = line.match(in.readLine());
        if (m.hasMatch() && !lines.contains(m.captured(1) + QLatin1Char(':') + m.captured(2)))
            lines.insert(m.captured(1) + QLatin1Char(':') + m.captured(2), m.captured(3));
    }
    return lines;
}

bool closeTo(double ours, double theirs)
{
    return std::fabs(ours - theirs) <= 1e-8 * std::max(1.0, std::fabs(theirs));
}

// exiftool's numeric value; it writes numbers with many digits as strings ("0.000589998946967745").
double numberIn(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble(std::nan(""));
}

// The seconds of an exposure as exiftool prints it ("1/30", "1.6") or as the list explains it
// (" (1/30 sec)", " (1   3/5 sec)", " (2 sec)" at the end of the text); NaN when there are none.
double exiftoolSeconds(const QString& text)
{
    if (text.contains(QLatin1Char('/'))) return text.section(QLatin1Char('/'), 0, 0).toDouble() / text.section(QLatin1Char('/'), 1).toDouble();
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    return ok ? seconds : std::nan("");
}
double explainedSeconds(const QString& text)
{
    static const QRegularExpression fraction(QStringLiteral(" \\((?:(\\d+)   )?(\\d+)/(\\d+) sec\\)$"));
    static const QRegularExpression whole(QStringLiteral(" \\((\\d+) sec\\)$"));
    QRegularExpressionMatch m = fraction.match(text);
    if (m.hasMatch()) return m.captured(1).toDouble() + m.captured(2).toDouble() / m.captured(3).toDouble();
    m = whole.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

QStringList numbersOf(const QString& text, const QString& separator)
{
    QStringList out;
    for (const QString& part : text.split(separator, Qt::SkipEmptyParts)) out << part.trimmed();
    return out;
}

double ourNumber(const EfixLuokka& item)
{
    const std::optional<double> number = item.numericValue();
    return number ? *number : std::nan("");
}

// Whether our item's value agrees with exiftool's numeric value.
bool valuesAgree(const EfixLuokka& item, const QJsonValue& theirs, Compare compare, std::string* detail)
{
    const QString shown = item.PalautaArvo();
    *detail = "ours " + shown.toStdString() + ", exiftool " + QJsonDocument(QJsonArray{theirs}).toJson(QJsonDocument::Compact).toStdString();
    switch (compare) {
    case Compare::Number: return closeTo(ourNumber(item), numberIn(theirs));
    case Compare::FirstNumber:
        return closeTo(ourNumber(item), theirs.isString() ? theirs.toString().section(QLatin1Char(' '), 0, 0).toDouble() : theirs.toDouble());
    case Compare::Text: return shown.trimmed() == theirs.toVariant().toString().trimmed();
    case Compare::Numbers:
        return numbersOf(shown, QStringLiteral("  |  ")) == numbersOf(theirs.toVariant().toString(), QStringLiteral(" "));
    case Compare::Version: {
        const QString v = theirs.toString();
        QStringList parts{QString::number(v.left(2).toInt()), v.mid(2, 1)};
        if (v.mid(3, 1) != QLatin1String("0")) parts << v.mid(3, 1);
        return shown == parts.join(QLatin1Char('.'));
    }
    case Compare::ApexAperture: return closeTo(std::pow(2.0, ourNumber(item) / 2), numberIn(theirs));
    case Compare::ApexTime: return closeTo(std::pow(2.0, -ourNumber(item)), numberIn(theirs));
    case Compare::Inverse: return std::fabs(1.0 / ourNumber(item) - theirs.toDouble()) < 1e-3;
    case Compare::IptcDate: return shown == theirs.toString().remove(QLatin1Char(':'));
    }
    return false;
}

const char* knownDifference(const QString& fixture, const QString& group, const QString& key)
{
    for (const KnownDifference& d : kKnownDifferences) {
        if (fixture == QLatin1String(d.fixture) && group == QLatin1String(d.group) && key == QLatin1String(d.key)) return d.why;
    }
    return nullptr;
}

} // namespace

class ExiftoolReferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NumberFormat::setLocaleOverride(QLocale(QLocale::English, QLocale::UnitedStates));
        TermiModule::AlustaDesimaaliluvut();
    }
    void TearDown() override
    {
        TermiModule::resetTableForTests();
        platform::NumberFormat::clearLocaleOverride();
    }
};

TEST_F(ExiftoolReferenceTest, GroupsNamesAndValuesAgreeWhereBothNameATag)
{
    for (const Coverage& coverage : kCoverage) {
        const QString fixture = QString::fromLatin1(coverage.fixture);
        SCOPED_TRACE(coverage.fixture);
        const QJsonObject json = jsonReference(fixture);
        const QHash<QString, QString> text = textReference(fixture);
        ASSERT_FALSE(json.isEmpty());
        ASSERT_FALSE(text.isEmpty());

        MetadataFlattener flattener;
        flattener.TuoTiedot(testenv::fixture(fixture));
        int compared = 0;
        for (const EfixLuokka& item : flattener.EfixTiedot) {
            if (item.Value.type() == QVariant::ByteArray) continue;  // the list leaves raw bytes out
            const QString key = item.Key.toString();
            for (const Counterpart& row : kCounterparts) {
                if (item.IsanNimi != QLatin1String(row.group) || key != QLatin1String(row.key)) continue;
                QString tag;
                for (const QString& candidate : QString::fromLatin1(row.exiftool).split(QLatin1Char('|'))) {
                    if (json.contains(candidate)) {
                        tag = candidate;
                        break;
                    }
                }
                if (tag.isEmpty()) break;  // exiftool does not name this tag for the file
                SCOPED_TRACE(std::string(row.group) + " " + row.key + " ~ " + tag.toStdString());
                ++compared;

                // The readable name: ours as the list shows it, exiftool's as its reference has it.
                EXPECT_EQ(TermiModule::PalautaLuettavaKeyNimi(key), QString::fromLatin1(row.ours));
                // The .txt shows a tag once, under the group that exiftool prefers (Composite for
                // the GPS position, XMP for IPTC fields that XMP repeats, EXIF for the JFIF
                // density): the name is checked in whichever group shows it.
                QString textKey;
                bool named = false;
                for (const QString& name : QString::fromLatin1(row.name).split(QLatin1Char('|'))) {
                    const QString candidate = tag.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + name;
                    if (textKey.isEmpty() || text.contains(candidate)) textKey = candidate;
                    named = named || text.contains(candidate);
                    for (auto it = text.constBegin(); !named && it != text.constEnd(); ++it)
                        named = it.key().endsWith(QLatin1Char(':') + name);
                }
                const bool hidden = QString::fromLatin1(row.group).startsWith(QLatin1String("{IPTC}"));
                if (!hidden) {
                    EXPECT_TRUE(named) << textKey.toStdString();
                }

                // The value.
                std::string detail;
                const bool agree = valuesAgree(item, json.value(tag), row.compare, &detail);
                if (const char* why = knownDifference(fixture, item.IsanNimi, key)) EXPECT_FALSE(agree) << "known difference gone: " << why;
                else EXPECT_TRUE(agree) << detail;

                // The explanation beside the value.
                const QString shown = item.PalautaArvo();
                const QString explained = TermiModule::ArvonSelitykset(key, shown);
                if (!text.contains(textKey)) break;  // exiftool's reference shows another tag's value here
                const QString theirs = text.value(textKey);
                bool phraseListed = false;
                for (const Phrase& phrase : kPhrases) {
                    if (key != QLatin1String(phrase.key) || theirs != QString::fromUtf8(phrase.exiftool)) continue;
                    phraseListed = true;
                    const QString expected = phrase.ours ? shown + QStringLiteral(" (") + QString::fromUtf8(phrase.ours) + QLatin1Char(')') : shown;
                    EXPECT_EQ(explained, expected);
                }
                // The APEX values: the list gives the time and the f-number that exiftool prints,
                // exiftool's times rounded to 1/n below a quarter of a second and to tenths above.
                if (key == QLatin1String("ShutterSpeedValue")) {
                    EXPECT_TRUE(explained.startsWith(shown + QStringLiteral(" (")));
                    EXPECT_TRUE(closeTo(explainedSeconds(explained), exiftoolSeconds(theirs))) << explained.toStdString() << " ~ " << theirs.toStdString();
                } else if (key == QLatin1String("ApertureValue")) {
                    EXPECT_TRUE(explained.startsWith(QStringLiteral("F/")));
                    EXPECT_TRUE(closeTo(explained.mid(2).toDouble(), theirs.toDouble())) << explained.toStdString() << " ~ " << theirs.toStdString();
                } else if (!phraseListed && explained != shown && row.compare != Compare::ApexAperture && row.compare != Compare::ApexTime) {
                    ADD_FAILURE() << "explanation " << explained.toStdString() << " has no counterpart for exiftool's " << theirs.toStdString();
                }
                break;
            }
        }
        EXPECT_GE(compared, coverage.compared);
    }
}

// Every tag of exiftool's EXIF, GPS and IPTC groups that has a counterpart is listed, in its group,
// except those of an Exif block's thumbnail IFD1 (the list shows the main image's IFD0 only).
TEST_F(ExiftoolReferenceTest, EveryTagWithACounterpartIsListed)
{
    const char* const thumbnailTags[] = {"EXIF:Compression", "EXIF:XResolution", "EXIF:YResolution", "EXIF:ResolutionUnit"};
    for (const Coverage& coverage : kCoverage) {
        const QString fixture = QString::fromLatin1(coverage.fixture);
        SCOPED_TRACE(coverage.fixture);
        const QJsonObject json = jsonReference(fixture);
        MetadataFlattener flattener;
        flattener.TuoTiedot(testenv::fixture(fixture));
        for (const Counterpart& row : kCounterparts) {
            const QString tag = QString::fromLatin1(row.exiftool).section(QLatin1Char('|'), 0, 0);
            if (QString::fromLatin1(row.exiftool).contains(QLatin1Char('|')) || !json.contains(tag)) continue;
            bool listed = false;
            for (const EfixLuokka& item : flattener.EfixTiedot)
                listed = listed || (item.IsanNimi == QLatin1String(row.group) && item.Key.toString() == QLatin1String(row.key));
            bool thumbnail = false;
            for (const char* t : thumbnailTags) thumbnail = thumbnail || tag == QLatin1String(t);
            if (QLatin1String(row.group) == QLatin1String("Image")) continue;
            if (!listed && thumbnail && !fixture.startsWith(QLatin1String("tiff_"))) continue;  // an Exif block's IFD1
            EXPECT_TRUE(listed) << row.group << " " << row.key << " for " << tag.toStdString();
        }
    }
}
