#include "platform/imaging/JpegExporter.h"

#include "platform/base/SafeFileWriter.h"
#include "platform/imaging/ImageTransforms.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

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
};

// Encodes rgb (Format_RGB888) into out. Kept free of objects with destructors, since libjpeg's
// errors leave it through longjmp. Returns false with the message in errorMessage.
bool encode(std::FILE* out, const QImage& rgb, const EncodeSettings& settings, char* errorMessage)
{
    jpeg_compress_struct cinfo;
    JumpingErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnError;
    errors.base.output_message = stayQuiet;
    errors.message[0] = '\0';
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::snprintf(errorMessage, JMSG_LENGTH_MAX, "%s", errors.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, settings.quality, TRUE);
    if (settings.quality >= 90) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    cinfo.optimize_coding = FALSE;
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = static_cast<UINT8>(settings.densityUnit);
    cinfo.X_density = static_cast<UINT16>(settings.xDensity);
    cinfo.Y_density = static_cast<UINT16>(settings.yDensity);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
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
    const QImage rgb = ImageTransforms::flattenedOnWhite(picture).convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        error_ = QStringLiteral("Not enough memory for the picture");
        return false;
    }
    if (rgb.width() > JPEG_MAX_DIMENSION || rgb.height() > JPEG_MAX_DIMENSION) {
        error_ = QStringLiteral("The picture is too large for JPEG");
        return false;
    }

    SafeFileWriter target(file);
    if (!target.open()) {
        error_ = target.errorText();
        return false;
    }
    std::FILE* out = std::fopen(QFile::encodeName(target.temporaryPath()).constData(), "wb");
    if (!out) {
        error_ = QStringLiteral("Cannot open the temporary file");
        return false;
    }

    EncodeSettings settings;
    settings.densityUnit = resolutionUnit >= 0 && resolutionUnit <= 2 ? resolutionUnit : 1;
    settings.xDensity = clampDensity(horizontalResolution);
    settings.yDensity = clampDensity(verticalResolution);
    settings.quality = quality;
    char message[JMSG_LENGTH_MAX] = {0};
    bool ok = encode(out, rgb, settings, message);
    if (!ok) error_ = QStringLiteral("libjpeg: ") + QString::fromLocal8Bit(message);
    // Buffered bytes of a full disk fail here, not in the encoder.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        if (ok) error_ = QStringLiteral("Cannot write the file");
        ok = false;
    }
    if (std::fclose(out) != 0) {
        if (ok) error_ = QStringLiteral("Cannot write the file");
        ok = false;
    }
    if (!ok) return false;  // the temporary file goes with target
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
