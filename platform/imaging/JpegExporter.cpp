#include "platform/imaging/JpegExporter.h"

#include "platform/base/SafeFileWriter.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/IccProfile.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/PictureView.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace platform {

namespace {

// libjpeg's default error handling ends the process; ours jumps back to the encoder call instead.
struct JumpingErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jumpOnError(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

void stayQuiet(j_common_ptr)
{
}

struct EncodeSettings {
    int densityUnit;
    int xDensity;
    int yDensity;
    int quality;
    const QByteArray* iccProfile;  // embedded when not empty
};

// libjpeg's output goes to the temporary file of a SafeFileWriter, a buffer at a time. A write
// that fails ends the encoder at once through its error handler; the writer keeps the reason.
struct FileDestination {
    jpeg_destination_mgr base;
    SafeFileWriter* file;
    JOCTET buffer[16 * 1024];
};

void startDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = sizeof dest->buffer;
}

boolean emptyDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (!dest->file->write(dest->buffer, static_cast<qint64>(sizeof dest->buffer))) ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = sizeof dest->buffer;
    return TRUE;
}

void finishDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    const qint64 used = static_cast<qint64>(sizeof dest->buffer - dest->base.free_in_buffer);
    if (!dest->file->write(dest->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// libjpeg's state for one file. The steps below are kept free of objects with destructors, since
// libjpeg's errors leave them through longjmp; each returns false with the message in message.
struct Compressor {
    jpeg_compress_struct cinfo;
    JumpingErrorManager errors;
    FileDestination destination;
    bool created = false;
    // A stripe's file in memory (libjpeg's memory destination; freed by the stripe's owner).
    unsigned char* memory = nullptr;
    unsigned long memorySize = 0;
};

// Rows go in as Format_RGB32 rows, 4 bytes a pixel with the fourth ignored: in memory B, G, R, X
// on a little-endian machine and X, R, G, B on a big-endian one. libjpeg-turbo converts them to
// YCbCr exactly as it converts 3-byte RGB rows.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
const J_COLOR_SPACE kRgb32Space = JCS_EXT_BGRX;
#else
const J_COLOR_SPACE kRgb32Space = JCS_EXT_XRGB;
#endif

void failedStep(Compressor& c, char* message)
{
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", c.errors.message);
    if (c.created) jpeg_destroy_compress(&c.cinfo);
    c.created = false;
}

// The height of a row of MCUs for these settings: eight rows, or sixteen where colour is halved
// vertically (below quality 90).
int mcuRowsOf(const EncodeSettings& settings)
{
    return settings.quality >= 90 ? 8 : 16;
}
int mcuColumnsOf(const EncodeSettings& settings)
{
    return settings.quality >= 90 ? 8 : 16;
}

// Starts a compressor writing to out, or, when out is null, to memory (c.memory).
bool start(Compressor& c, SafeFileWriter* out, int width, int height, const EncodeSettings& settings, bool withProfile,
           char* message)
{
    c.cinfo.err = jpeg_std_error(&c.errors.base);
    c.errors.base.error_exit = jumpOnError;
    c.errors.base.output_message = stayQuiet;
    c.errors.message[0] = '\0';
    if (setjmp(c.errors.jump)) {
        failedStep(c, message);
        return false;
    }
    jpeg_create_compress(&c.cinfo);
    c.created = true;
    if (out) {
        c.destination.base.init_destination = startDestination;
        c.destination.base.empty_output_buffer = emptyDestination;
        c.destination.base.term_destination = finishDestination;
        c.destination.file = out;
        c.cinfo.dest = &c.destination.base;
    } else {
        jpeg_mem_dest(&c.cinfo, &c.memory, &c.memorySize);
    }
    c.cinfo.image_width = static_cast<JDIMENSION>(width);
    c.cinfo.image_height = static_cast<JDIMENSION>(height);
    c.cinfo.input_components = 4;
    c.cinfo.in_color_space = kRgb32Space;
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, settings.quality, TRUE);
    if (settings.quality >= 90) {
        for (int i = 0; i < c.cinfo.num_components; ++i) {
            c.cinfo.comp_info[i].h_samp_factor = 1;
            c.cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    c.cinfo.optimize_coding = FALSE;
    c.cinfo.write_JFIF_header = TRUE;
    c.cinfo.density_unit = static_cast<UINT8>(settings.densityUnit);
    c.cinfo.X_density = static_cast<UINT16>(settings.xDensity);
    c.cinfo.Y_density = static_cast<UINT16>(settings.yDensity);
    jpeg_start_compress(&c.cinfo, TRUE);
    // (libjpeg splits a profile too large for one marker over several APP2 markers.)
    if (withProfile && !settings.iccProfile->isEmpty())
        jpeg_write_icc_profile(&c.cinfo, reinterpret_cast<const JOCTET*>(settings.iccProfile->constData()),
                               static_cast<unsigned int>(settings.iccProfile->size()));
    return true;
}

bool writeRows(Compressor& c, JSAMPROW* rows, int count, char* message)
{
    if (setjmp(c.errors.jump)) {
        failedStep(c, message);
        return false;
    }
    JDIMENSION done = 0;
    while (done < static_cast<JDIMENSION>(count))
        done += jpeg_write_scanlines(&c.cinfo, rows + done, static_cast<JDIMENSION>(count) - done);
    return true;
}

bool finish(Compressor& c, char* message)
{
    if (setjmp(c.errors.jump)) {
        failedStep(c, message);
        return false;
    }
    jpeg_finish_compress(&c.cinfo);
    jpeg_destroy_compress(&c.cinfo);
    c.created = false;
    return true;
}

// Rows of the picture taken through the encoder at once: the picture is converted (laid over
// white, made 32-bit) one band of this many rows at a time, never as a whole.
const int kBandRows = 32;

// Feeds rows [top, top + count) of picture to a started compressor and finishes it.
bool encodeRows(Compressor& c, const QImage& picture, int top, int count, char* message, QString* errorText)
{
    JSAMPROW rows[kBandRows];
    for (int at = top; at < top + count; at += kBandRows) {
        const int band = std::min(kBandRows, top + count - at);
        // An opaque RGB32 band is taken as it is, without a copy.
        const QImage pixels = ImageTransforms::flattenedOnWhite(PictureView::rows(picture, at, band));
        if (pixels.isNull()) {
            *errorText = QStringLiteral("Not enough memory for the picture");
            jpeg_destroy_compress(&c.cinfo);
            return false;
        }
        for (int i = 0; i < band; ++i) rows[i] = const_cast<JSAMPROW>(pixels.constScanLine(i));
        if (!writeRows(c, rows, band, message)) return false;
    }
    return finish(c, message);
}

// Encodes picture into out, one band of rows at a time. Returns false with the message in
// message; errorText says what failed when it was no libjpeg error.
bool encode(SafeFileWriter* out, const QImage& picture, const EncodeSettings& settings, char* message, QString* errorText)
{
    Compressor c;
    if (!start(c, out, picture.width(), picture.height(), settings, true, message)) return false;
    return encodeRows(c, picture, 0, picture.height(), message, errorText);
}

// A large picture is encoded in stripes of whole MCU rows on several cores, each stripe a JPEG of
// its own with the same tables, and the stripes' entropy-coded data joined with restart markers:
// the file libjpeg writes for the whole picture with a restart interval of one stripe, byte for
// byte (a restart's DC predictors start afresh, as a new encoder's do, and its data ends padded to
// a byte, as an image's does). About this many raw bytes a stripe:
const std::size_t kStripeBytes = 2u << 20;
// The restart interval is a 16-bit count of MCUs.
const int kMostMcusInInterval = 65535;

// The rows of one stripe: a multiple of the MCU height, its interval within the 16-bit count.
int stripeRowsFor(const QImage& picture, const EncodeSettings& settings)
{
    const int mcuRows = mcuRowsOf(settings);
    const int mcusPerRow = (picture.width() + mcuColumnsOf(settings) - 1) / mcuColumnsOf(settings);
    const std::size_t mcuRowBytes = std::size_t(picture.width()) * 4 * mcuRows;
    int stripeMcuRows = static_cast<int>(std::max<std::size_t>(1, kStripeBytes / std::max<std::size_t>(1, mcuRowBytes)));
    stripeMcuRows = std::min(stripeMcuRows, std::max(1, kMostMcusInInterval / std::max(1, mcusPerRow)));
    return stripeMcuRows * mcuRows;
}

// One stripe's file, made in memory.
struct Stripe {
    std::vector<unsigned char> bytes;
    bool ok = false;
    QString error;
};

bool encodeStripe(const QImage& picture, int top, int count, const EncodeSettings& settings, bool first, Stripe* stripe)
{
    Compressor c;
    char message[JMSG_LENGTH_MAX] = {0};
    QString errorText;
    struct Free {
        Compressor* c;
        ~Free() { std::free(c->memory); }
    } release{&c};
    if (!start(c, nullptr, picture.width(), count, settings, first, message)
        || !encodeRows(c, picture, top, count, message, &errorText)) {
        stripe->error = !errorText.isEmpty() ? errorText : QStringLiteral("libjpeg: ") + QString::fromLocal8Bit(message);
        return false;
    }
    try {
        stripe->bytes.assign(c.memory, c.memory + c.memorySize);
    } catch (const std::bad_alloc&) {
        stripe->error = QStringLiteral("Not enough memory for the picture");
        return false;
    }
    stripe->ok = true;
    return true;
}

// Where a stripe's file has its SOF height field, its SOS marker and its entropy-coded data.
struct StripeParts {
    std::size_t heightAt = 0;  // the two bytes of the frame's height
    std::size_t scanAt = 0;    // the SOS marker
    std::size_t dataAt = 0;    // the entropy-coded data, up to the EOI marker at the end
    bool ok = false;
};

StripeParts partsOf(const std::vector<unsigned char>& file)
{
    StripeParts parts;
    std::size_t at = 2; // after SOI
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const unsigned char marker = file[at + 1];
        const std::size_t length = (std::size_t(file[at + 2]) << 8) | file[at + 3];
        if (marker == 0xC0) parts.heightAt = at + 5;
        if (marker == 0xDA) {
            parts.scanAt = at;
            parts.dataAt = at + 2 + length;
            parts.ok = parts.heightAt != 0 && parts.dataAt + 2 <= file.size() && file[file.size() - 2] == 0xFF
                       && file[file.size() - 1] == 0xD9;
            return parts;
        }
        at += 2 + length;
    }
    return parts;
}

// Writes size bytes in pieces no larger than libjpeg's own buffer, so that a write that fails (a
// full disk) ends the encoding after at most one such piece, as it does when libjpeg writes.
bool writeInPieces(SafeFileWriter* out, const unsigned char* bytes, std::size_t size)
{
    const std::size_t piece = sizeof(FileDestination::buffer);
    for (std::size_t at = 0; at < size; at += piece)
        if (!out->write(bytes + at, static_cast<qint64>(std::min(piece, size - at)))) return false;
    return true;
}

bool encodeStriped(SafeFileWriter* out, const QImage& picture, const EncodeSettings& settings, int stripeRows, int threads,
                   QString* errorText)
{
    const int stripes = (picture.height() + stripeRows - 1) / stripeRows;
    const int interval = ((picture.width() + mcuColumnsOf(settings) - 1) / mcuColumnsOf(settings)) * (stripeRows / mcuRowsOf(settings));
    const int wave = std::max(1, threads) * 2;
    std::vector<Stripe> made;
    for (int firstStripe = 0; firstStripe < stripes; firstStripe += wave) {
        const int count = std::min(wave, stripes - firstStripe);
        try {
            made.assign(static_cast<std::size_t>(count), Stripe());
            WorkerPool::forEach(count, threads, [&](int i) {
                const int index = firstStripe + i;
                const int top = index * stripeRows;
                encodeStripe(picture, top, std::min(stripeRows, picture.height() - top), settings, index == 0,
                             &made[static_cast<std::size_t>(i)]);
            });
        } catch (const std::bad_alloc&) {
            *errorText = QStringLiteral("Not enough memory for the picture");
            return false;
        }
        for (int i = 0; i < count; ++i) {
            Stripe& stripe = made[static_cast<std::size_t>(i)];
            const int index = firstStripe + i;
            if (!stripe.ok) {
                *errorText = stripe.error;
                return false;
            }
            const StripeParts parts = partsOf(stripe.bytes);
            if (!parts.ok) {
                *errorText = QStringLiteral("libjpeg wrote an unexpected stripe");
                return false;
            }
            const unsigned char* bytes = stripe.bytes.data();
            if (index == 0) {
                // The first stripe's markers stand for the whole picture: its height, and the
                // restart interval ahead of the scan, where libjpeg writes it.
                std::vector<unsigned char> head(bytes, bytes + parts.scanAt);
                head[parts.heightAt] = static_cast<unsigned char>(picture.height() >> 8);
                head[parts.heightAt + 1] = static_cast<unsigned char>(picture.height() & 0xFF);
                const unsigned char restart[6] = {0xFF, 0xDD, 0x00, 0x04, static_cast<unsigned char>(interval >> 8),
                                                  static_cast<unsigned char>(interval & 0xFF)};
                head.insert(head.end(), restart, restart + 6);
                head.insert(head.end(), bytes + parts.scanAt, bytes + parts.dataAt);
                if (!writeInPieces(out, head.data(), head.size())) return false;
            } else {
                const unsigned char marker[2] = {0xFF, static_cast<unsigned char>(0xD0 + ((index - 1) & 7))};
                if (!out->write(marker, 2)) return false;
            }
            // The stripe's data, without the EOI after it.
            if (!writeInPieces(out, bytes + parts.dataAt, stripe.bytes.size() - parts.dataAt - 2)) return false;
            std::vector<unsigned char>().swap(stripe.bytes);
        }
    }
    const unsigned char end[2] = {0xFF, 0xD9};
    return out->write(end, 2);
}

int clampDensity(int value)
{
    return std::clamp(value, 1, 65535);
}

} // namespace

bool JpegExporter::exportFile()
{
    error_.clear();
    if (picture.isNull()) {
        error_ = QStringLiteral("No picture to write");
        return false;
    }
    if (picture.width() > JPEG_MAX_DIMENSION || picture.height() > JPEG_MAX_DIMENSION) {
        error_ = QStringLiteral("The picture is too large for JPEG");
        return false;
    }

    SafeFileWriter target(file);
    if (!target.open()) {
        error_ = target.errorText();
        return false;
    }

    EncodeSettings settings;
    settings.densityUnit = resolutionUnit >= 0 && resolutionUnit <= 2 ? resolutionUnit : 1;
    settings.xDensity = clampDensity(horizontalResolution);
    settings.yDensity = clampDensity(verticalResolution);
    settings.quality = quality;
    // Only a profile of RGB pixels describes the picture: libjpeg is given RGB.
    const QByteArray noProfile;
    settings.iccProfile = IccProfile::isProfileFor(iccProfile, IccProfile::Data::Rgb) ? &iccProfile : &noProfile;
    char message[JMSG_LENGTH_MAX] = {0};
    QString encodeError;
    // A picture of more than one stripe is encoded on several cores; a smaller one in one go.
    const int stripeRows = stripeRowsFor(picture, settings);
    const int threadsToUse = threads > 0 ? threads : WorkerPool::threadCount();
    const bool ok = picture.height() > stripeRows
                        ? encodeStriped(&target, picture, settings, stripeRows, threadsToUse, &encodeError)
                        : encode(&target, picture, settings, message, &encodeError);
    if (!ok) {
        // A failed write of the file is the reason, whatever libjpeg made of it.
        if (target.failed()) error_ = target.errorText();
        else error_ = !encodeError.isEmpty() ? encodeError : QStringLiteral("libjpeg: ") + QString::fromLocal8Bit(message);
        return false;  // the temporary file goes with target
    }
    if (!target.commit()) {
        error_ = target.errorText();
        return false;
    }
    return true;
}

QString JpegExporter::errorText() const
{
    return error_;
}

} // namespace platform
