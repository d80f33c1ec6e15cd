#pragma once

#include <QString>

#include <cstdint>

// The text of a size label: a length in picture pixels given in the units switched on, at a print
// resolution in pixels per inch, the parts joined with " / ".
class SizeLabel {
public:
    struct Units {
        bool px = false;
        bool in = false;
        bool cm = false;
        bool pt = false;
        bool ppi = false;
    };

    // pixels is the whole pixel count shown in the px part; exactPixels the length from which the
    // inch, centimetre and point parts are computed (the same number for a whole picture, the
    // untruncated length for a crop). A resolution that is not above 0 (or not a number at all)
    // gives the pixel part alone, whatever the units.
    static QString build(std::int64_t pixels, double exactPixels, double ppi, const Units& units);

    // A number by mask in the user's locale, with a 0 before a bare decimal separator
    // ("0.333" rather than ".333").
    static QString number(double value, const QString& mask);
};
