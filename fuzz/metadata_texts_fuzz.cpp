// The information window's side of the metadata on any bytes: the reader's dictionaries of the
// bytes as a file, and a dictionary built straight from the bytes (keys the list explains, values
// of every kind the reader gives, nested groups and arrays), both flattened into list items; each
// item's value text, readable key name and explained value, and for a flash value its bit fields
// in words.
#include "support/FuzzScratch.h"

#include "info/EfixLuokka.h"
#include "info/MetadataFlattener.h"
#include "info/TermiModule.h"
#include "platform/base/Numbers.h"
#include "platform/imaging/MetadataReader.h"

#include <QByteArray>
#include <QVariantList>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The keys whose values the list explains or writes in a way of their own, and a few it does not.
const char* const kKeys[] = {
    "ApertureValue", "BrightnessValue", "ColorSpace", "ComponentsConfiguration", "Compression", "Contrast",
    "CustomRendered", "DateTimeOriginal", "DPIHeight", "DPIWidth", "ExifVersion", "ExposureBiasValue",
    "ExposureMode", "ExposureProgram", "ExposureTime", "FileSource", "Flash", "FlashPixVersion", "FNumber",
    "FocalLength", "FocalPlaneResolutionUnit", "GainControl", "ISOSpeedRatings", "Latitude", "LightSource",
    "Longitude", "MaxApertureValue", "MeteringMode", "Orientation", "PhotometricInterpretation",
    "PixelXDimension", "ResolutionUnit", "Saturation", "SceneCaptureType", "SceneType", "SensingMethod",
    "Sharpness", "ShutterSpeedValue", "SubjectDistRange", "TimeStamp", "Version", "WhiteBalance",
    "XResolution", "{Exif}", "{GPS}", "{TIFF}", "Unlisted"};

// Reads the bytes front to back; past the end it gives zeros.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    QByteArray take(std::size_t n)
    {
        n = std::min(n, size_ - std::min(at_, size_));
        const QByteArray out(reinterpret_cast<const char*>(data_ + at_), static_cast<int>(n));
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

QVariant readValue(Bytes& in, int depth);

platform::PropertyDictionaryPtr readDictionary(Bytes& in, int depth)
{
    auto group = std::make_shared<platform::PropertyDictionary>();
    const int entries = in.byte() % 8;
    for (int i = 0; i < entries && !in.done(); ++i) {
        const std::uint8_t choice = in.byte();
        const QString key = choice < 200 ? QString::fromLatin1(kKeys[choice % (sizeof kKeys / sizeof *kKeys)])
                                         : QString::fromUtf8(in.take(choice % 16));
        group->values.insert(key, readValue(in, depth + 1));
    }
    return group;
}

QVariant readValue(Bytes& in, int depth)
{
    switch (in.byte() % 9) {
    case 0: return QVariant(qlonglong(static_cast<std::int8_t>(in.byte())));
    case 1: {
        const QByteArray raw = in.take(8).leftJustified(8, '\0');
        qlonglong n;
        std::memcpy(&n, raw.constData(), sizeof n);
        return QVariant(n);
    }
    case 2: {
        const QByteArray raw = in.take(8).leftJustified(8, '\0');
        double d;
        std::memcpy(&d, raw.constData(), sizeof d);  // NaN and the infinities included
        return QVariant(d);
    }
    case 3: return QVariant(double(static_cast<std::int8_t>(in.byte())) / double(1 + in.byte()));
    case 4: return QVariant(QString::fromUtf8(in.take(in.byte() % 24)));
    case 5: return QVariant(in.take(in.byte() % 8));
    case 6: {
        QVariantList list;
        const int n = in.byte() % 5;
        for (int i = 0; i < n && depth < 6; ++i) list << readValue(in, depth + 1);
        return list;
    }
    case 7: return depth < 6 ? QVariant::fromValue(readDictionary(in, depth)) : QVariant();
    default: return QVariant();
    }
}

void listItems(const QList<platform::PropertyDictionaryPtr>& images)
{
    MetadataFlattener flattener;
    flattener.TuoKuvat(images);
    for (const EfixLuokka& item : flattener.EfixTiedot) {
        const QString key = item.Key.toString();
        const QString text = item.PalautaArvo();
        volatile double bias = item.PalautaNumerinenArvo();
        (void)bias;
        (void)item.numericValue();
        if (TermiModule::PalautaLuettavaKeyNimi(key).isEmpty() && !key.isEmpty()) std::abort();
        const QString explained = TermiModule::ArvonSelitykset(key, text);
        if (!explained.startsWith(text) && !explained.startsWith(QLatin1String("F/"))) std::abort();
        if (key == QLatin1String("Flash")) {
            const std::optional<double> number = item.numericValue();
            if (number && std::isfinite(*number)) {
                const QString bits = TermiModule::KymppiBinaariksi(platform::Numbers::truncate(*number));
                (void)TermiModule::FlashToiminnot(bits);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::FuzzScratch::initialise(argc, argv);
    TermiModule::AlustaDesimaaliluvut();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzing::FuzzScratch::writeInput(data, size);
    listItems(platform::MetadataReader::read(path).images);

    Bytes in(data, size);
    QList<platform::PropertyDictionaryPtr> images;
    while (!in.done() && images.size() < 4) images << readDictionary(in, 0);
    listItems(images);
    return 0;
}
