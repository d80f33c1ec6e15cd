#pragma once

#include <QByteArray>
#include <QVector>
#include <QImage>
#include <QString>

#include <memory>

namespace platform {

class SafeFileWriter;

// A TIFF file through libtiff: reads the facts of a TIFF source that the framework's picture does
// not keep (samples per pixel, bits per sample, photometric interpretation and colour map, the ICC
// profile), and writes a picture as a bilevel, 8-bit grey, palette or 8-bit RGB(A) TIFF with a
// resolution and an ICC profile.
//
// Writing goes to a temporary file beside the target: create() opens it, one write call fills it,
// close() puts it in place. A failure anywhere leaves an existing target as it was. libtiff's
// errors and warnings are collected in errorText(), never printed.
class TiffPicture {
public:
    TiffPicture();
    ~TiffPicture();

    TiffPicture(const TiffPicture&) = delete;
    TiffPicture& operator=(const TiffPicture&) = delete;

    // Reading. Opens path, reads the first image's SamplesPerPixel, BitsPerSample (TIFF defaults
    // when the tags are missing), PhotometricInterpretation, whether it has a ColorMap, and its
    // InterColorProfile bytes, and closes the file at once. A damaged profile (too short for its
    // header, without the profile signature, or shorter than its header says) is left out and
    // logged: the picture is still read and saved, only without it. False, with 0, 0, no colour map
    // and an empty profile, when libtiff cannot open the file.
    bool open(const QString& path);
    QByteArray colorProfile() const;
    int samplesPerPixel() const;
    int bitsPerSample() const;
    // The PhotometricInterpretation tag (3 is palette colour); -1 when the file has none.
    int photometric() const;
    // The samples are indices into a colour map (palette colour, 1 to 8 bits): the picture is in
    // colour whatever its samples per pixel, and is saved with writePalette() or writeRGB(), never
    // as grey or bilevel.
    bool hasColorMap() const;

    // Writing. The samples per pixel and the profile are one value each for reading and writing:
    // open() sets them, and so do the setters below.
    QImage pict;  // the picture to write

    // Starts a new file at path: opens a temporary file in the target's folder. False when that
    // folder cannot be written. endian: 0 the machine's byte order, 1 big-endian, 2 little-endian.
    // A file that was started but not closed is dropped.
    bool create(const QString& path, int endian = 0);
    // Starts a new file written into the open temporary file of the caller's own safe write (file
    // must outlive the write): close() then only reports whether the write succeeded, and the
    // caller commits or discards file.
    bool createInPlace(SafeFileWriter& file, int endian = 0);

    // Samples per pixel asked for writeRGB: 4 writes RGBA (unassociated alpha) when pict has an
    // alpha channel; any other value writes RGB. writeBW and writeGray always write one sample.
    void setSamplesPerPixel(int n);
    // Pixels per inch; the file's ResolutionUnit is inch. A value that is not above 0 writes 72.
    void setVerticalResolution(float ppi);
    void setHorizontalResolution(float ppi);

    // The ICC profile to embed. It is embedded only when its colour space fits the data written
    // (an 'RGB ' profile with RGB or palette data, a 'GRAY' profile with grey or bilevel data).
    // True when icc is an ICC profile; false, with no profile kept, for empty or other bytes
    // (damaged bytes are also logged). Writing works either way.
    bool setColorProfile(const QByteArray& icc);

    // The white point (x, y) and the primaries' chromaticities (red x, y, green x, y, blue x, y)
    // that colour data is written with (WhitePoint, PrimaryChromaticities); none when a list does
    // not hold that many numbers. libtiff stores them as rationals of its own choosing.
    void setChromaticities(const QVector<float>& whitePoint, const QVector<float>& primaries);

    // Threads that compress the strips of a write: 0 (the default) as many as the machine runs at
    // once (up to 8), 1 all on the calling thread. The file is the same either way.
    void setCompressionThreads(int threads);

    // Write pict into the file started by create(): bilevel (1 bit, WhiteIsZero; grey levels below
    // 128 are black), 8-bit grey (BlackIsZero) or 8-bit RGB. Transparent parts are laid over white
    // except in a 4-sample RGBA write. Lossless deflate compression (zlib level 1, the horizontal
    // predictor for 8-bit grey and RGB), the strips compressed on worker threads. pict is read a
    // band of rows at a time and never copied whole, so it may share the pixels of a larger
    // picture (PictureView). One write per create(); false when there is no started file, pict is
    // null, a write of the file fails (the compression stops at once; errorText() gives the
    // system's reason) or libtiff fails.
    bool writeBW();
    bool writeGray();
    bool writeRGB();
    // Palette colour: the picture's colours (transparent parts laid over white) in a colour map, at
    // the fewest bits per sample of 1, 2, 4 and 8 that index them all. A picture of more than 256
    // colours is written as 8-bit RGB instead, so that no colour is lost either way.
    bool writePalette();

    // Completes the file: renames it over the target when create() and a write succeeded, else
    // removes the temporary file and leaves any existing target untouched. True when the target
    // now holds the new file.
    bool close();

    // What failed last (libtiff's own messages included).
    QString errorText() const;

private:
    enum class Kind { Bilevel, Gray, Rgb, Palette };
    bool write(Kind kind);

    int samplesPerPixel_ = 0;
    int bitsPerSample_ = 0;
    int photometric_ = -1;
    bool hasColorMap_ = false;
    QByteArray profile_;
    QVector<float> whitePoint_;
    QVector<float> primaries_;
    float xResolution_ = 72.0f;
    float yResolution_ = 72.0f;
    int compressionThreads_ = 0;

    std::unique_ptr<SafeFileWriter> file_;
    SafeFileWriter* inPlace_ = nullptr;  // the caller's file of createInPlace(), else null
    int endian_ = 0;
    bool written_ = false;    // a write was attempted for the started file
    bool writeOk_ = false;    // and it succeeded
    QString error_;
};

} // namespace platform
