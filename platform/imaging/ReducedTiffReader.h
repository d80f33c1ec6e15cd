#pragma once

#include <QImage>
#include <QString>

namespace platform {

// The first image of a TIFF read reduced by an integer factor with libtiff: each factor × factor
// block of stored pixels becomes one pixel, the average of the block (the blocks at the right and
// bottom edges average the pixels they have), so that the reduced picture can be scaled further
// without aliasing.
//
// Reads the common layouts only, with contiguous samples in strips or tiles and any compression
// libtiff decodes (old-style JPEG excepted): 8- and 16-bit RGB, 8-bit RGBA whose extra sample is
// associated or unassociated alpha, 8- and 16-bit grey with black as zero, and 8-bit grey with
// white as zero. Every other layout gives a null picture, and so does any failure of libtiff
// (a damaged or truncated strip): the caller then decodes the file whole.
//
// The bands of rows are shared out between the calling thread and workers of the pool, each thread
// reading through a libtiff handle of its own (a handle is not safe to share), with libtiff's
// memory-mapped reading.
class ReducedTiffReader {
public:
    // The picture as stored (the orientation tag is not applied), in the format the platform's
    // decoder gives the whole picture (Format_RGB32 for RGB and grey, Format_ARGB32_Premultiplied
    // for RGBA, whose unassociated alpha is premultiplied as libtiff does it), with the dots per
    // metre and the colour space Qt's TIFF reader sets. Its size is the stored size divided by
    // factor, rounded up. Null for a factor below 2.
    static QImage read(const QString& path, int factor);
};

} // namespace platform
