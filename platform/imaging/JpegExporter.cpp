#include "platform/imaging/JpegExporter.h"

#include "platform/base/SafeFileWriter.h"
#include "platform/imaging/IccProfile.h"
#include "platform/imaging/ImageTransforms.h"
#include "platform/imaging/PictureView.h"

#include <algorithm>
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

bool start(Compressor& c, SafeFileWriter* out, int width, int height, const EncodeSettings& settings, char* message)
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
    c.destination.base.init_destination = startDestination;
    c.destination.base.empty_output_buffer = emptyDestination;
    c.destination.base.term_destination = finishDestination;
    c.destination.file = out;
    c.cinfo.dest = &c.destination.base;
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
    if (!settings.iccProfile->isEmpty())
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

// Encodes picture into out, one band of rows at a time. Returns false with the message in
// message; errorText says what failed when it was no libjpeg error.
bool encode(SafeFileWriter* out, const QImage& picture, const EncodeSettings& settings, char* message, QString* errorText)
{
    Compressor c;
    if (!start(c, out, picture.width(), picture.height(), settings, message)) return false;
    JSAMPROW rows[kBandRows];
    for (int top = 0; top < picture.height(); top += kBandRows) {
        const int count = std::min(kBandRows, picture.height() - top);
        // An opaque RGB32 band is taken as it is, without a copy.
        const QImage band = ImageTransforms::flattenedOnWhite(PictureView::rows(picture, top, count));
        if (band.isNull()) {
            *errorText = QStringLiteral("Not enough memory for the picture");
            jpeg_destroy_compress(&c.cinfo);
            return false;
        }
        for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(band.constScanLine(i));
        if (!writeRows(c, rows, count, message)) return false;
    }
    return finish(c, message);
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
    const bool ok = encode(&target, picture, settings, message, &encodeError);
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
