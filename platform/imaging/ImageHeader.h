#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace platform {

// What a file's own header says about its first image, read without decoding any pixels: the
// container type, the stored (un-rotated) size, the sample layout, and the container's own
// fields that the metadata library does not turn into tags (JFIF and PNG density, PNG text,
// Photoshop resolution and ICC profile).
class ImageHeader {
public:
    enum class Container { Unknown, Jpeg, Png, Gif, Tiff, Psd };

    static ImageHeader read(const QString& path);

    Container container = Container::Unknown;
    // Stored size in picture pixels, before any orientation is applied; 0 when unknown.
    int width = 0;
    int height = 0;
    // Bits per sample; 0 when unknown.
    int depth = 0;
    // The colour model in the image reader's words: "RGB", "Gray", "CMYK", "Lab"; "" when unknown.
    QString colorModel;
    // The samples are indices into a palette.
    bool indexed = false;
    // Whether the image has alpha; only meaningful when alphaKnown.
    bool hasAlpha = false;
    bool alphaKnown = false;
    // Resolution in dots per inch from the container's own density fields (JFIF, PNG pHYs,
    // Photoshop ResolutionInfo); 0 when it has none.
    double densityX = 0;
    double densityY = 0;
    // The container's own group of properties ("{JFIF}", "{PNG}") and its entries; "" when none.
    QString groupName;
    QVariantMap group;
    // A TIFF-structured Exif block kept whole by the container (JPEG APP1, PNG eXIf, Photoshop
    // resource 1058); empty when there is none.
    QByteArray exifBlock;
    // The ICC profile when it was read here (Photoshop files); empty otherwise.
    QByteArray iccProfile;
    // TIFF only: each sample kind is stored in a plane of its own (planar configuration 2).
    bool separatePlanes = false;
    // TIFF only: the orientation tag of this page (0 when absent) and the entries of its {TIFF}
    // group, for pages that the metadata library does not describe.
    int orientation = 0;
    QVariantMap tiffTags;
    // TIFF only: the pages after the first, each described like the first.
    std::vector<ImageHeader> laterPages;
};

} // namespace platform
