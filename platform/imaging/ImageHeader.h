#pragma once

#include <QByteArray>
#include <QList>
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
    // The IPTC (IIM) block and the XMP packet exactly as the file stores them: a JPEG's APP13
    // Photoshop resource 0x0404 and its APP1 XMP segment, a TIFF's tags 33723 (else the resource
    // in tag 34377) and 700, a PNG's "XML:com.adobe.xmp" text and "Raw profile type iptc"/"xmp"
    // (else "8bim") text chunks, a Photoshop file's resources 0x0404 and 0x0424. Empty when the
    // file has none there.
    QByteArray iptcBlock;
    QByteArray xmpPacket;
    // PNG only: the ancillary chunks a PNG copy of the picture carries as they are (length, type,
    // data and CRC): the text chunks other than the XMP packet and the raw profiles (which hold
    // the Exif, IPTC, XMP, ICC and Photoshop blocks read on their own), tIME, cHRM, gAMA, sRGB,
    // and bKGD as it reads for 8-bit colour samples (a palette index or grey level given as the
    // colour it stands for).
    QList<QByteArray> pngChunks;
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
