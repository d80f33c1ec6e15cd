#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Decodes the common PNG files into the picture Qt's PNG reader gives for them: 8- and 16-bit RGB
// and RGBA, 8- and 16-bit grey and 8-bit palette files, plain or interlaced (Format_RGB32 or
// Format_ARGB32 with unassociated alpha, Format_Grayscale8, Format_Grayscale16, Format_Indexed8;
// 16-bit colour comes in the 32-bit format the program brings Qt's 16-bit picture to, rounded as
// Qt rounds). The chunks before the pixels decide first whether the file is one of these (nothing
// more is read of one that is not); the file is read front to back through a small buffer, the
// IDAT payloads inflated as they are read (ISA-L) into the far end of the picture's own memory and
// each row unfiltered into place by a worker as soon as it is inflated, so no copy of the file and
// no second picture-sized buffer is held. The chunks that leave Qt's pixels as they are go with
// it: the resolution (pHYs), the texts (tEXt, zTXt, iTXt, as the picture's texts), the colour
// space Qt attaches for sRGB, gAMA with cHRM and iCCP, a palette's transparency (tRNS), and tIME
// and bKGD, which Qt passes over. Anything out of the ordinary (fewer bits, grey with alpha,
// transparency of other colours, offsets, unknown chunks, colour or text chunks its library might
// judge otherwise, a palette index beyond the palette, a bad checksum, a damaged, short or long
// stream) is NotHandled, so that Qt's reader reads it and gives exactly the picture, facts and
// failure it always gave. Needs no application object.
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
