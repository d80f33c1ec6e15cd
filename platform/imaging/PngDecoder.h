#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Decodes the most common PNG files, 8-bit RGB or RGBA without interlacing, with libdeflate in one
// pass into the picture Qt's PNG reader gives for them (Format_RGB32, or Format_ARGB32 with
// unassociated alpha): the compressed data is inflated into the far end of the picture's own
// memory and unfiltered row by row towards its start, so no second picture-sized buffer is held,
// and the whole decode takes about two thirds of the processor time of Qt's reader. The chunks
// that leave Qt's pixels as they are go with it: the resolution (pHYs), the texts (tEXt, zTXt,
// iTXt, as the picture's texts), the colour space Qt attaches for sRGB, gAMA with cHRM and iCCP,
// and tIME and bKGD, which Qt passes over. Anything out of the ordinary (another colour type or
// depth, interlacing, a palette, transparency, offsets, unknown chunks, colour or text chunks
// its library might judge otherwise, a bad checksum, a damaged or truncated stream) is
// NotHandled, so that Qt's reader reads it and gives exactly the picture, facts and failure it
// always gave. Needs no application object.
class PngDecoder {
public:
    enum class Outcome {
        Decoded,     // picture holds the image, as Qt's reader would give it
        NotHandled,  // read it with Qt's reader
    };

    // bitsPerSample (when given) becomes the file's bits a sample (8 or 16).
    static Outcome decode(const QString& path, QImage* picture, int* bitsPerSample = nullptr);
    // Whether path, judged by its chunks up to the first IDAT (no checksums, no pixels), is a file
    // of the layouts decode takes that states its resolution in pixels a metre or states none
    // (a pHYs chunk in other units, or with a zero, is refused): such a file can be decoded
    // before the application object exists. statesResolution (when given) tells which: without a
    // stated resolution the picture's is a new picture's default, which depends on the screen,
    // so a picture decoded before the application existed is given it afterwards (DecodeAhead).
    static bool decodesAlone(const QString& path, bool* statesResolution = nullptr);
};

} // namespace platform
