#pragma once

#include "platform/imaging/PropertyDictionary.h"
#include "platform/imaging/TiffPicture.h"

#include <QByteArray>
#include <QColorSpace>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

// What the decoder found out about an image's source file, read once at import and kept for the
// crop writers and the information window. Nothing here is read from the file again.
struct SourceFacts {
    // The source's format by its file name's extension (at most one is set; a GIF sets none).
    bool tiff = false;
    bool jpeg = false;
    bool png = false;
    // The type identifier chosen by the extension ("public.tiff", "public.jpeg", "public.png",
    // "com.compuserve.gif"), "" for any other extension.
    QString typeIdentifier;
    // The colour model of the source's first image: "Monochrome", "RGB", "CMYK", "Lab" or "Indexed".
    QString colorModel;
    QColorSpace colorSpace;
    // The file the facts were read from; "" before an import.
    QString sourcePath;
    // The image source's dictionaries: the file's and its first image's.
    platform::PropertyDictionaryPtr containerProperties;
    platform::PropertyDictionaryPtr imageProperties;
    // Every image's dictionary (TIFF pages, GIF frames), image 0 first: what the information window
    // lists, so that it never reads the file again.
    QList<platform::PropertyDictionaryPtr> allImageProperties;
    // TIFF sources: the reader that read the layout (kept even when it could not open the file),
    // the embedded ICC profile, samples per pixel and bits per sample. A document that has
    // imported nothing yet keeps 3 and 8; an import that reads no TIFF layout gives 0 and 0.
    std::shared_ptr<platform::TiffPicture> tiffReader;
    QByteArray colorProfile;
    std::int64_t samplesPerPixel = 3;
    std::int64_t bitsPerSample = 8;
    // TIFF sources: the samples are indices into a colour map (palette colour, 1 to 8 bits). Such a
    // source is in colour whatever its samples per pixel and bits per sample say.
    bool hasColorMap = false;

    // The facts of a document that holds no source: everything empty, the TIFF layout 0 and 0.
    static SourceFacts none()
    {
        SourceFacts f;
        f.samplesPerPixel = 0;
        f.bitsPerSample = 0;
        return f;
    }
};
