#pragma once

#include "document/PictureCrop.h"

#include <cstdint>

// The image canvas's crop tool: the crop's corners in canvas points and the state of a gesture in
// progress. The document owns the crop, in picture pixels. The canvas points cannot be worked out
// again from it where the conversion truncates (a corner of an enlarged picture between two picture
// pixels), so the tool keeps the corners it made or derived, together with the document crop they
// stand for; when the document's crop is another one (a turn forgets it, another view set it), the
// corners are derived from it again.
struct CropTool {
    // Which edges follow the pointer in an edit, and the press's distance from each.
    struct Edges {
        bool xalas = false;
        bool xylos = false;
        bool yalas = false;
        bool yylos = false;
    };
    struct Distances {
        double xalas = 0.0;
        double xylos = 0.0;
        double yalas = 0.0;
        double yylos = 0.0;
    };

    // First and second corner, canvas points, as the gesture left them (neither ordered nor
    // limited) or as derived from the document's crop.
    std::int64_t xalas = 0;
    std::int64_t yalas = 0;
    std::int64_t xylos = 0;
    std::int64_t yylos = 0;
    // A finished crop exists (a press grabs its edges), and a new rectangle is being dragged.
    bool editing = false;
    bool rubberBand = false;
    Edges moves;
    Distances distances;
    // The document crop that the corners stand for.
    PictureCrop standsFor;

    void clearCorners() { xalas = yalas = xylos = yylos = 0; }
};
