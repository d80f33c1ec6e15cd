#include "info/TermiModule.h"

#include "platform/base/JobStop.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/Numbers.h"
#include "platform/base/WorkerPool.h"
#include "platform/shell/Window.h"
#include "platform/shell/WindowList.h"

#include <QChar>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

QStringList TermiModule::Desimaaliosa;
QStringList TermiModule::ViivanAlle;
QString TermiModule::DesimaaliosatSamassa;

namespace {

constexpr int kLastDenominator = 99999;
constexpr int kTablePlaces = 19;        // decimals written for 1/n
constexpr int kPrefixDigits = 11;       // decimals that recognise a longer (rounded) rendering of 1/n
constexpr int kMostDecimals = 18;       // 10^18 is the largest power of ten in 64 bits

constexpr std::int64_t powerOfTen(int exponent)
{
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

// Finds the n of a table entry from the decimals of a value without searching the joined text:
// entries of 11 or more decimals by their first 11, shorter ones (terminating 1/n such as 125 for
// 1/8) by their whole text. Built together with the table.
struct ReciprocalIndex {
    struct ShortEntry {
        int length;
        std::uint64_t digits;
        int n;
    };
    std::vector<std::pair<std::uint64_t, int>> byPrefix; // (first 11 decimals, n), sorted
    std::vector<ShortEntry> shortEntries;                 // in increasing n

    void clear()
    {
        byPrefix.clear();
        byPrefix.shrink_to_fit();
        shortEntries.clear();
    }
};

ReciprocalIndex& reciprocalIndex()
{
    static ReciprocalIndex index;
    return index;
}

constexpr std::uint64_t kTableScale = 10000000000000000000ULL; // 10^19

// A value in (0, 1] times 10^19, rounded half up from the exact value of the double: its first 19
// decimals as they are written with 19 places. The double is M * 2^-k with a 53-bit integer M, so
// M * 10^19 (below 2^117) is exact in 128 bits and the shift by k divides exactly.
std::uint64_t roundedDecimals(double value)
{
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent); // value = fraction * 2^exponent, 0.5 <= fraction < 1
    if (fraction == 0.0) return 0;
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kTableScale;
    if (shift >= 127) return 0; // below 2^-74: far too small to reach the 19th decimal
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    return static_cast<std::uint64_t>((scaled + half) >> shift);
}

QChar userDecimalSeparator()
{
    const QString sample = platform::NumberFormat::format(1.2, QStringLiteral("#.#"));
    return sample.size() > 1 ? sample.at(1) : QLatin1Char('.');
}

bool isAsciiDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The value of up to 19 ASCII digits.
std::uint64_t digitValue(const QChar* digits, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + static_cast<std::uint64_t>(digits[i].unicode() - '0');
    return value;
}

// The smallest n whose entry equals the decimals or, for 11 or more decimals, begins with their first
// 11; 0 when there is none or the table is empty.
int reciprocalDenominator(const QString& decimals)
{
    const int length = decimals.size();
    if (length == 0 || length > kMostDecimals || !isAsciiDigits(decimals)) return 0;
    const ReciprocalIndex& index = reciprocalIndex();
    if (length >= kPrefixDigits) {
        const std::uint64_t key = digitValue(decimals.constData(), kPrefixDigits);
        const auto it = std::lower_bound(index.byPrefix.begin(), index.byPrefix.end(), std::make_pair(key, 0));
        return it != index.byPrefix.end() && it->first == key ? it->second : 0;
    }
    const std::uint64_t value = digitValue(decimals.constData(), length);
    for (const ReciprocalIndex::ShortEntry& entry : index.shortEntries) {
        if (entry.length == length && entry.digits == value) return entry.n;
    }
    return 0;
}

// A whole table as a build makes it, before it becomes the module's.
struct Table {
    QStringList decimals;       // Desimaaliosa
    QStringList denominators;   // ViivanAlle
    QString joined;             // DesimaaliosatSamassa
    ReciprocalIndex index;
};

// Builds table; false when stopped (stop answers true) before it was whole.
bool buildTable(Table& table, const std::function<bool()>& stop);

// Whether the table holds a whole build (false after a stopped one, until it is built again).
std::atomic<bool>& tableWhole()
{
    static std::atomic<bool> whole{false};
    return whole;
}

void clearTable()
{
    tableWhole() = false;
    TermiModule::Desimaaliosa.clear();
    TermiModule::ViivanAlle.clear();
    TermiModule::DesimaaliosatSamassa.clear();
    reciprocalIndex().clear();
}

// Makes table the module's; on the thread of the module's readers.
void installTable(Table&& table)
{
    TermiModule::Desimaaliosa = std::move(table.decimals);
    TermiModule::ViivanAlle = std::move(table.denominators);
    TermiModule::DesimaaliosatSamassa = std::move(table.joined);
    reciprocalIndex() = std::move(table.index);
    tableWhole() = true;
}

// Builds the table here, on the reader's own thread.
void buildTableHere()
{
    clearTable();
    Table table;
    buildTable(table, [] { return false; });
    installTable(std::move(table));
}

// What one background build leaves for the first reader: its table once it is whole. A reader that
// comes earlier abandons the build (it stops at its next entry) and builds the table itself.
struct BuildOutcome {
    std::mutex mutex;
    std::optional<Table> table;
    std::atomic<bool> abandoned{false};
};

// The background build and its outcome. The build never touches the module's table: its first
// reader takes the table when the build has ended, and otherwise builds it itself, so that no reader
// ever waits for a worker (the build's worker yields to everything else). Never destroyed: the pool
// is shut down before the program ends, so no build outlives what it writes.
struct BackgroundBuild {
    std::mutex mutex;
    platform::WorkerPool::Job<void> job;
    std::shared_ptr<BuildOutcome> outcome;

    // Takes the table of a build that has ended whole, else builds it here (a build that no worker
    // has begun is dropped, one that runs stops).
    void finish()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!outcome) return;
        std::optional<Table> built;
        {
            const std::lock_guard<std::mutex> taken(outcome->mutex);
            outcome->abandoned = true;
            built = std::move(outcome->table);
        }
        job.cancel();
        job = {};
        outcome.reset();
        if (built) {
            clearTable();
            installTable(std::move(*built));
        } else if (!tableWhole()) {
            buildTableHere();
        }
    }
};

BackgroundBuild& backgroundBuild()
{
    static auto* build = new BackgroundBuild();
    return *build;
}

} // namespace

QStringList TermiModule::Zplit(const QString& text, const QString& separator)
{
    if (!separator.isEmpty()) return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    QStringList characters;
    if (text.isEmpty()) {
        characters.append(QString());
        return characters;
    }
    characters.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        characters.append(text.mid(i, width));
        i += width;
    }
    return characters;
}

void TermiModule::AlustaDesimaaliluvutTaustalla()
{
    OdotaDesimaaliluvut();
    BackgroundBuild& build = backgroundBuild();
    const std::lock_guard<std::mutex> lock(build.mutex);
    // Only the information window reads the table. Its build takes about ten milliseconds on a
    // worker of normal priority, so that it has ended before the user can ask for that window
    // however busy the processors are (on a yielding worker it could still be waiting then, and its
    // reader would build the table itself). It stops at its next entry when the program ends first,
    // or when a reader came first and built the table itself: neither a quit nor a reader waits for
    // it.
    auto outcome = std::make_shared<BuildOutcome>();
    build.outcome = outcome;
    build.job = platform::WorkerPool::run(
        [outcome] {
            Table table;
            const bool whole = buildTable(table, [&outcome] { return platform::JobStop::requested() || outcome->abandoned; });
            if (!whole) return;
            const std::lock_guard<std::mutex> lock(outcome->mutex);
            if (!outcome->abandoned) outcome->table = std::move(table);
        },
        platform::WorkerPool::Priority::Normal);
}

void TermiModule::OdotaDesimaaliluvut()
{
    backgroundBuild().finish();
}

void TermiModule::AlustaDesimaaliluvut()
{
    OdotaDesimaaliluvut();
    buildTableHere();
}

namespace {
bool buildTable(Table& table, const std::function<bool()>& stop)
{
    ReciprocalIndex& index = table.index;
    table.decimals.reserve(kLastDenominator);
    table.denominators.reserve(kLastDenominator);
    index.byPrefix.reserve(kLastDenominator);

    std::string joined;
    joined.reserve(static_cast<std::size_t>(kLastDenominator) * (kTablePlaces + 1));
    constexpr std::uint64_t kBelowPrefix = static_cast<std::uint64_t>(powerOfTen(kTablePlaces - kPrefixDigits));
    for (int n = 1; n <= kLastDenominator; ++n) {
        if (n % 256 == 0 && stop()) return false;
        // 1/n written with the mask "#.###################" (the exact value of the double rounded to
        // 19 decimals, trailing zeros dropped); the entry is what follows the decimal separator, so it
        // is the same in every locale. 1/1 is written "1", without a separator: no entry.
        const std::uint64_t rounded = roundedDecimals(1.0 / n);
        if (rounded >= kTableScale) continue;
        char decimals[kTablePlaces];
        std::uint64_t rest = rounded;
        for (int i = kTablePlaces - 1; i >= 0; --i) {
            decimals[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        int length = kTablePlaces;
        while (length > 0 && decimals[length - 1] == '0') --length;
        if (length == 0) continue;

        if (length >= kPrefixDigits) {
            index.byPrefix.emplace_back(rounded / kBelowPrefix, n);
        } else {
            index.shortEntries.push_back({length, rounded / static_cast<std::uint64_t>(powerOfTen(kTablePlaces - length)), n});
        }

        if (!joined.empty()) joined.push_back('\n');
        joined.append(decimals, static_cast<std::size_t>(length));
        table.decimals.append(QString::fromLatin1(decimals, length));
        char number[16];
        const std::to_chars_result written = std::to_chars(number, number + sizeof number, n);
        table.denominators.append(QString::fromLatin1(number, static_cast<int>(written.ptr - number)));
    }
    // 1/n falls with n, so the prefixes arrive in falling order; sorted, they can be searched.
    std::reverse(index.byPrefix.begin(), index.byPrefix.end());
    if (!std::is_sorted(index.byPrefix.begin(), index.byPrefix.end())) std::sort(index.byPrefix.begin(), index.byPrefix.end());
    table.joined = QString::fromLatin1(joined.data(), static_cast<int>(joined.size()));
    return true;
}
} // namespace

QString TermiModule::PalautaKokoLuku(const QString& digits)
{
    OdotaDesimaaliluvut();
    if (digits.isEmpty()) return QString();
    const int start = DesimaaliosatSamassa.indexOf(digits);
    if (start < 0) return QString();
    const int end = DesimaaliosatSamassa.indexOf(QLatin1Char('\n'), start);
    if (end < 0) return QString();
    return DesimaaliosatSamassa.mid(start, end - start);
}

QString TermiModule::DesimaaliMurtoluvuksi(const QString& valueText)
{
    OdotaDesimaaliluvut();
    const QChar userSeparator = userDecimalSeparator();
    QString separator;
    if (valueText.contains(userSeparator)) separator = userSeparator;
    else if (valueText.contains(QLatin1Char('.'))) separator = QStringLiteral(".");
    else return QString();

    const QStringList parts = Zplit(valueText, separator);
    if (parts.size() != 2) return QString();
    const QString& wholeText = parts.at(0);
    const QString& decimals = parts.at(1);
    if (decimals.size() > kMostDecimals) return QString();

    const std::int64_t whole = platform::Numbers::truncate(platform::Numbers::val(wholeText));
    constexpr std::int64_t kLargest = powerOfTen(kMostDecimals) - 1;
    std::int64_t numerator = 0;
    if (isAsciiDigits(decimals)) {
        numerator = static_cast<std::int64_t>(digitValue(decimals.constData(), decimals.size()));
    } else {
        numerator = platform::Numbers::truncate(platform::Numbers::val(decimals));
        if (numerator > kLargest || numerator < -kLargest) return QString();
    }
    std::int64_t denominator = powerOfTen(decimals.size());

    const int n = reciprocalDenominator(decimals);
    if (n > 0) {
        numerator = 1;
        denominator = n;
    }

    // A numerator of four or more digits keeps three significant digits, the third made even, at its
    // magnitude (12345 becomes 12400, 9995 becomes 10000), so that long decimals give short fractions.
    if (numerator > 999) {
        int digits = 0;
        for (std::int64_t rest = numerator; rest > 0; rest /= 10) ++digits;
        const std::int64_t scale = powerOfTen(digits - 3);
        std::int64_t leading = numerator / scale;
        if (leading % 2 != 0) ++leading;
        numerator = leading * scale;
    }

    while (numerator % 5 == 0 && denominator % 5 == 0) {
        numerator /= 5;
        denominator /= 5;
    }
    while (numerator % 2 == 0 && denominator % 2 == 0) {
        numerator /= 2;
        denominator /= 2;
    }

    // "-.5": the whole part reads as 0 and cannot carry the sign.
    if (whole == 0 && numerator > 0 && wholeText.trimmed().startsWith(QLatin1Char('-'))) numerator = -numerator;

    return QString::number(whole) + QLatin1Char('|') + QString::number(numerator) + QLatin1Char('|') +
           QString::number(denominator);
}

void TermiModule::resetTableForTests()
{
    OdotaDesimaaliluvut();
    clearTable();
}

namespace {

// The keys the list names; those with a name of their own first.
const QHash<QString, QString>& readableNames()
{
    static const QHash<QString, QString> names = [] {
        const char* const split[] = {
            "AFInfo", "ApertureValue", "Artist", "BrightnessValue", "CameraTemperatur", "CFAPattern", "ColorModel",
            "ColorSpace", "ColorTone", "ComponentsConfiguration", "CompressedBitsPerPixel", "Compression",
            "ContinuousDrive", "Contrast", "Copyright", "CustomRendered", "DateCreated", "DateStamp", "DateTime",
            "DateTimeDigitized", "DateTimeOriginal", "Depth", "DigitalCreationDate", "DigitalCreationTime",
            "DigitalZoomRatio", "DPIHeight", "DPIWidth", "ExifVersion", "ExposureBiasValue", "ExposureMode",
            "ExposureProgram", "ExposureTime", "FileSource", "FilterEffect", "Firmware", "Flash",
            "FlashCompensation", "FNumber", "FocalLength", "FocalLenIn35mmFilm", "FocalPlaneResolutionUnit",
            "FocusDistance", "FocusDistanceLower", "FocusDistanceUpper", "FocusMode", "GainControl", "Gamma",
            "HueAdjustment", "ImageNumber", "ImageStabilization", "ISOSetting", "ISOSpeedRatings", "Latitude",
            "LatitudeRef", "LensID", "LensInfo", "LensModel", "LensType", "LightSource", "Longitude",
            "LongitudeRef", "Make", "MaxAperture", "MaxApertureValue", "MeteringMode", "MinAperture", "Model",
            "Monochrome", "Orientation", "PhotometricInterpretation", "PictureControlAdjust", "PictureStyle",
            "PixelHeight", "PixelWidth", "PrimaryChromaticities", "ProfileName", "Quality", "ResolutionUnit",
            "Saturation", "SceneCaptureType", "SceneType", "SensingMethod", "SerialNumber", "Sharpness",
            "SharpnessFreq", "ShootingMode", "ShutterCount", "ShutterSpeedValue", "Software", "SubjectDistRange",
            "SubsecTime", "SubsecTimeDigitized", "SubsecTimeOriginal", "TimeCreated", "TimeStamp", "ToningEffect",
            "UniqueModelID", "UserComment", "WhiteBalance", "WhiteBalanceIndex", "WhiteBalanceMode", "WhitePoint"};
        QHash<QString, QString> table;
        for (const char* key : split) {
            const QString k = QString::fromLatin1(key);
            QString name;
            for (int i = 0; i < k.size(); ++i) {
                const QChar c = k[i];
                if (i > 0) {
                    const QChar before = k[i - 1];
                    const bool next = i + 1 < k.size() && k[i + 1].isLower();
                    if ((c.isUpper() && (before.isLower() || before.isDigit())) || (c.isUpper() && before.isUpper() && next)
                        || (c.isDigit() && before.isLetter()))
                        name += QLatin1Char(' ');
                }
                name += c;
            }
            table.insert(k, name);
        }
        table.insert(QStringLiteral("FlashPixVersion"), QStringLiteral("FlashPix Version"));
        table.insert(QStringLiteral("FocalPlaneXResolution"), QStringLiteral("Focal Plane XResolution"));
        table.insert(QStringLiteral("FocalPlaneYResolution"), QStringLiteral("Focal Plane YResolution"));
        table.insert(QStringLiteral("PictStyleColorSpace"), QStringLiteral("Picture Style Color Space"));
        table.insert(QStringLiteral("PixelXDimension"), QStringLiteral("Pixel XDimension"));
        table.insert(QStringLiteral("PixelYDimension"), QStringLiteral("Pixel YDimension"));
        table.insert(QStringLiteral("XResolution"), QStringLiteral("XResolution"));
        table.insert(QStringLiteral("YResolution"), QStringLiteral("YResolution"));
        return table;
    }();
    return names;
}

using Codes = QHash<QString, QString>;

// The explained codes by key; codes are compared as decimal texts.
const QHash<QString, Codes>& codeTable()
{
    static const QHash<QString, Codes> table = [] {
        const Codes normalSoftHard{{"0", "Normal"}, {"1", "Soft"}, {"2", "Hard"}};
        const Codes unit{{"2", "inch"}, {"3", "cm"}};
        QHash<QString, Codes> t;
        t.insert("ColorSpace", {{"1", "sRGB"}, {"65535", "Uncalibrated"}});
        t.insert("Contrast", normalSoftHard);
        t.insert("Sharpness", normalSoftHard);
        t.insert("CustomRendered", {{"0", "Normal process"}, {"1", "Custom process"}});
        t.insert("ExposureMode", {{"0", "Auto exposure"}, {"1", "Manual exposure"}, {"2", "Auto bracket"}});
        t.insert("ExposureProgram", {{"0", "Not defined"}, {"1", "Manual"}, {"2", "Normal program"}});
        t.insert("FileSource",
                 {{"1", "Scanner of transparent type"}, {"2", "Scanner of reflex type"}, {"3", "DSC"}});
        t.insert("FocalPlaneResolutionUnit", unit);
        t.insert("ResolutionUnit", unit);
        t.insert("GainControl", {{"0", "None"}, {"1", "Low gain up"}, {"2", "High gain up"}, {"3", "Low gain down"},
                                 {"4", "High gain down"}});
        t.insert("LightSource",
                 {{"0", "Unknown"}, {"1", "Daylight"}, {"2", "Fluorescent"}, {"3", "Tungsten"}, {"4", "Flash"},
                  {"9", "Fine weather"}, {"10", "Cloudy weather"}, {"11", "Shade"},
                  {"12", QString::fromUtf8("Daylight fluorescent (D 5700\u20137100K)")},
                  {"13", QString::fromUtf8("Day white fluorescent (N 4600\u20135500K)")},
                  {"14", QString::fromUtf8("Cool white fluorescent (W 3800\u20134500K)")},
                  {"15", QString::fromUtf8("White fluorescent (WW 3250\u20133800K)")},
                  {"16", QString::fromUtf8("Warm white fluorescent (L 2600\u20133250K)")}, {"17", "Standard light A"},
                  {"18", "Standard light B"}, {"19", "Standard light C"}, {"20", "D55"}, {"21", "D65"}, {"22", "D75"},
                  {"23", "D50"}, {"24", "ISO studio tungsten"}, {"255", "Other light source"}});
        t.insert("MeteringMode", {{"0", "Unknown"}, {"1", "Average"}, {"2", "CenterWeightedAverage"}, {"3", "Spot"},
                                  {"4", "MultiSpot"}, {"5", "Pattern"}, {"6", "Partial"}, {"255", "Other"}});
        t.insert("Saturation", {{"0", "Normal"}, {"1", "Low saturation"}, {"2", "High saturation"}});
        t.insert("SceneCaptureType", {{"0", "Standard"}, {"1", "Landscape"}, {"2", "Portrait"}, {"3", "Night scene"}});
        t.insert("SceneType", {{"1", "A directly photographed image"}});
        t.insert("SensingMethod",
                 {{"1", "Not defined"}, {"2", "One-chip color area sensor"}, {"3", "Two-chip color area sensor"},
                  {"4", "Three-chip color area sensor"}, {"5", "Color sequential area sensor"},
                  {"7", "Trilinear sensor"}, {"8", "Color sequential linear sensor"}});
        t.insert("WhiteBalance", {{"0", "Auto white balance"}, {"1", "Manual white balance"}});
        t.insert("Orientation", {{"1", "Horizontal [normal]"}, {"2", "Mirror horizontal"}, {"3", "Rotate 180"},
                                 {"4", "Mirror vertical"}, {"5", "Mirror horizontal and rotate 270 CW"},
                                 {"6", "Rotate 90 CW"}, {"7", "Mirror horizontal and rotate 90 CW"},
                                 {"8", "Rotate 270 CW"}});
        return t;
    }();
    return table;
}

} // namespace

QString TermiModule::PalautaLuettavaKeyNimi(const QString& key)
{
    return readableNames().value(key, key);
}

QString TermiModule::KymppiBinaariksi(qint64 n)
{
    if (n < 0) return QString();
    auto rest = static_cast<quint64>(n);
    QString digits = QString(QLatin1Char(rest % 2 ? '1' : '0'));
    rest /= 2;
    do {
        digits.prepend(QLatin1Char(rest % 2 ? '1' : '0'));
        rest /= 2;
    } while (rest != 0);
    return digits;
}

QString TermiModule::FlashToiminnot(const QString& bits)
{
    const int length = bits.size();
    // Bit b counted from the end of the text.
    const auto bit = [&](int b) { return bits[length - 1 - b]; };
    const auto code = [&](int high, int low) { return QString(bit(high)) + bit(low); };
    QStringList phrases;
    if (length >= 1) {
        if (bit(0) == QLatin1Char('0')) phrases << QStringLiteral("Flash did not fire");
        else if (bit(0) == QLatin1Char('1')) phrases << QStringLiteral("Flash fired");
    }
    if (length >= 3) {
        const QString strobe = code(2, 1);
        if (strobe == QLatin1String("10")) phrases << QStringLiteral("Strobe return light not detected");
        else if (strobe == QLatin1String("11")) phrases << QStringLiteral("Strobe return light detected");
    }
    if (length >= 5) {
        const QString mode = code(4, 3);
        if (mode == QLatin1String("00")) phrases << QStringLiteral("Unknown");
        else if (mode == QLatin1String("01")) phrases << QStringLiteral("Compulsory flash firing");
        else if (mode == QLatin1String("10")) phrases << QStringLiteral("Compulsory flash suppression");
        else if (mode == QLatin1String("11")) phrases << QStringLiteral("Auto mode");
    }
    if (length >= 6) {
        if (bit(5) == QLatin1Char('0')) phrases << QStringLiteral("Flash function present");
        else if (bit(5) == QLatin1Char('1')) phrases << QStringLiteral("No flash function");
    }
    if (length >= 7) {
        if (bit(6) == QLatin1Char('0')) phrases << QStringLiteral("No red-eye reduction mode or unknown");
        else if (bit(6) == QLatin1Char('1')) phrases << QStringLiteral("Red-eye reduction supported");
    }
    return phrases.join(QStringLiteral(", "));
}

namespace {

// The value text followed by an exposure of whole seconds and a fraction of a second:
// " (1/8 sec)", " (1   1/2 sec)".
QString withSeconds(const QString& valueText, const QString& whole, const QString& numerator, const QString& denominator)
{
    QString text = valueText + QStringLiteral(" (");
    if (whole != QLatin1String("0")) text += whole + QStringLiteral("   ");
    return text + numerator + QLatin1Char('/') + denominator + QStringLiteral(" sec)");
}

// The APEX value of a shutter speed or an aperture as its value text gives it (the user's decimal
// separator, else "."); empty when the text is no number.
std::optional<double> apexValue(const QString& valueText)
{
    double value = 0;
    if (!platform::Numbers::strictNumber(valueText, &value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A shutter-speed value v stands for 2^(-v) seconds. The time is written as a camera writes an
// exposure time: 1/n when it rounds to a quarter of a second or shorter (10.727 is 1/1695 s),
// else in tenths of a second (-0.68 is 1.6 s, 1   3/5 sec; -1 is 2 sec). Times too short or too
// long to write in whole numbers keep the value text alone.
QString shutterSpeedText(const QString& valueText)
{
    const std::optional<double> apex = apexValue(valueText);
    if (!apex) return valueText;
    constexpr double kLargest = 1e15;
    const double perSecond = std::exp2(*apex);  // 1 / time
    const double seconds = std::exp2(-*apex);
    if (!(perSecond < kLargest) || !(seconds * 10 < kLargest)) return valueText;
    const auto n = static_cast<qint64>(std::llround(perSecond));
    if (n >= 4) return withSeconds(valueText, QStringLiteral("0"), QStringLiteral("1"), QString::number(n));
    const auto tenths = static_cast<qint64>(std::llround(seconds * 10));
    const qint64 whole = tenths / 10;
    const qint64 rest = tenths % 10;
    if (rest == 0) return valueText + QStringLiteral(" (") + QString::number(whole) + QStringLiteral(" sec)");
    const qint64 common = std::gcd(rest, qint64(10));
    return withSeconds(valueText, QString::number(whole), QString::number(rest / common), QString::number(10 / common));
}

// An aperture value v stands for the f-number 2^(v/2), written as f-numbers are: to one decimal
// place (two below 1), the user's decimal separator, no leading zero, no trailing zeros (8 is
// F/16, 4.97 is F/5.6, -0.15 is F/.95).
QString apertureText(const QString& valueText)
{
    const std::optional<double> apex = apexValue(valueText);
    if (!apex) return valueText;
    const double fNumber = std::exp2(*apex / 2);
    if (!std::isfinite(fNumber)) return valueText;
    return QStringLiteral("F/") + platform::NumberFormat::format(fNumber, fNumber < 1 ? QStringLiteral("#.##") : QStringLiteral("#.#"));
}

} // namespace

QString TermiModule::ArvonSelitykset(const QString& key, const QString& valueText)
{
    if (key == QLatin1String("ApertureValue")) return apertureText(valueText);
    if (key == QLatin1String("ShutterSpeedValue")) return shutterSpeedText(valueText);
    if (key == QLatin1String("ExposureTime")) {
        const QStringList parts = Zplit(DesimaaliMurtoluvuksi(valueText), QStringLiteral("|"));
        if (parts.size() != 3) return valueText;
        return withSeconds(valueText, parts[0], parts[1], parts[2]);
    }
    if (key == QLatin1String("Flash")) {
        // An unsigned 16-bit field; a negative or non-finite reading has no bits to explain.
        const double number = platform::Numbers::val(valueText);
        if (!std::isfinite(number) || number < 0) return valueText;
        return valueText + QStringLiteral(" (") + FlashToiminnot(KymppiBinaariksi(platform::Numbers::truncate(number)))
               + QLatin1Char(')');
    }
    const auto codes = codeTable().constFind(key);
    if (codes == codeTable().constEnd()) return valueText;
    const auto meaning = codes->constFind(valueText);
    if (meaning == codes->constEnd()) return valueText;
    return valueText + QStringLiteral(" (") + *meaning + QLatin1Char(')');
}

// Image windows are the application's document windows: the window list answers.
platform::Window* TermiModule::MikaIkkuna()
{
    return platform::WindowList::instance().frontDocumentWindow();
}
