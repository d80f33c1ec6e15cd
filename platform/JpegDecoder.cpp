#include "platform/JpegDecoder.h"

#include <QFile>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <new>

namespace platform {

namespace {

struct ErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf jump;
};

[[noreturn]] void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped: a damaged file still gives what could be decoded.
void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

constexpr int kRowsPerCall = 16;

// The part between setjmp and the end is kept free of objects with destructors, so that a
// longjmp out of libjpeg skips nothing that needed cleaning up.
JpegDecoder::Outcome run(const uchar* data, unsigned long size, QImage* picture)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = leaveOnError;
    errors.standard.emit_message = ignoreMessage;
    errors.standard.output_message = ignoreOutput;
    volatile bool started = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return started ? JpegDecoder::Outcome::Failed : JpegDecoder::Outcome::NotHandled;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.data_precision != 8
        || (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr
            && info.jpeg_color_space != JCS_RGB)) {
        jpeg_destroy_decompress(&info);
        return JpegDecoder::Outcome::NotHandled;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = JCS_EXT_BGRX;
#else
    info.out_color_space = JCS_EXT_XRGB;
#endif
    started = true;
    jpeg_start_decompress(&info);
    *picture = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
    if (picture->isNull()) {
        jpeg_destroy_decompress(&info);
        return JpegDecoder::Outcome::Failed;
    }
    // libjpeg writes X as 0xFF in the extended formats, which Format_RGB32 requires.
    JSAMPROW rows[kRowsPerCall];
    while (info.output_scanline < info.output_height) {
        int count = 0;
        for (; count < kRowsPerCall && info.output_scanline + count < info.output_height; ++count)
            rows[count] = picture->scanLine(static_cast<int>(info.output_scanline) + count);
        if (jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count)) == 0) break;
    }
    // Rows the library gave nothing for (it normally predicts them itself) are grey.
    for (int y = static_cast<int>(info.output_scanline); y < picture->height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture->scanLine(y));
        std::fill(row, row + picture->width(), qRgb(128, 128, 128));
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return JpegDecoder::Outcome::Decoded;
}

} // namespace

JpegDecoder::Outcome JpegDecoder::decode(const QString& path, QImage* picture)
{
    *picture = QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4) return Outcome::NotHandled;
    const uchar* data = file.map(0, file.size());
    QByteArray contents;
    if (!data) {
        contents = file.readAll();
        data = reinterpret_cast<const uchar*>(contents.constData());
    }
    if (data[0] != 0xFF || data[1] != 0xD8) return Outcome::NotHandled;
    try {
        const Outcome outcome = run(data, static_cast<unsigned long>(file.size()), picture);
        if (outcome != Outcome::Decoded) *picture = QImage();
        return outcome;
    } catch (const std::bad_alloc&) {
        *picture = QImage();
        return Outcome::Failed;
    }
}

} // namespace platform
