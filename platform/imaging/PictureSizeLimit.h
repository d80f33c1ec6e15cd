#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

namespace platform {

// The largest picture the readers decode, asked before any pixels are allocated. A file can declare
// a size far beyond its own bytes (a few hundred bytes of JPEG for 20000 × 20000 pixels, TIFF strips
// that all point at one row), so the declared size alone decides.
//
// A picture is refused when it has more than kMaxPixels pixels, or when its decoded size would not
// fit the memory the system has available now (MemAvailable of /proc/meminfo) with headroom: the
// readers hold the 32-bit picture and, for a moment, one working copy of it (a conversion or a
// rotation), so 8 bytes per pixel are asked, plus kHeadroomBytes for everything else.
//
// The pictures the process holds count too: every decoded picture reserves its bytes from one
// process-wide budget (a share of the machine's memory, see budgetFor()) while it lives (reserve() before the decode, attach() to the
// picture it gave; the reservation ends with the picture's last copy). A new picture is refused when
// it, with room for one working copy of it, does not fit beside the pictures already held.
class PictureSizeLimit {
public:
    // 16384 × 16384 = 268 megapixels: 1 GiB as the 32-bit picture the application holds, which
    // leaves room for a working copy within the 2 GiB a single framework picture may take, and over
    // twice the 100-megapixel pictures the application is measured with.
    static constexpr qint64 kMaxPixels = 16384LL * 16384LL;
    static constexpr qint64 kBytesPerPixel = 8;
    static constexpr qint64 kHeadroomBytes = 256LL << 20;
    // The budget when the machine's memory is not known: one picture of kMaxPixels held (1 GiB)
    // while another of that size is decoded beside it with its working copy (2 GiB).
    static constexpr qint64 kProcessBytes = 3LL << 30;
    // The budget is this share of the machine's memory (MemTotal)...
    static constexpr qint64 kMachineShare = 2;
    // ...and never less than this: a picture of 100 megapixels held while another is decoded with
    // its working copy.
    static constexpr qint64 kLeastProcessBytes = 1200LL << 20;
    // Bytes a held picture counts per pixel: the 32-bit pictures the readers give.
    static constexpr qint64 kHeldBytesPerPixel = 4;

    // Bytes taken from the process-wide budget, given back when destroyed. Move-only.
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();

        // False when the reservation was refused (or has been handed on).
        bool isValid() const { return valid_; }
        qint64 bytes() const { return bytes_; }
        // Gives back what the decoded picture turned out not to need (a reduced decode).
        void shrinkTo(qint64 bytes);
        void release();

    private:
        friend class PictureSizeLimit;
        bool valid_ = false;
        qint64 bytes_ = 0;
    };

    // Reserves a picture of width × height pixels from the process-wide budget: valid when allows()
    // agrees and the picture with its working copy fits beside the pictures held now.
    static Reservation reserve(qint64 width, qint64 height);
    // Counts a picture of width × height pixels that is made from one already held (the same
    // picture turned) without asking: the one it replaces gives its bytes back when it goes.
    static Reservation account(qint64 width, qint64 height);
    // picture (sharing its pixels, which are not copied) holding reservation until its last copy
    // is gone; the reservation is first shrunk to the picture's own bytes. A null picture is
    // returned as it is and the reservation given back.
    static QImage attach(QImage picture, Reservation reservation);
    // The bytes reserved by the pictures the process holds now.
    static qint64 heldBytes();

    // True when a picture of width × height pixels may be decoded now.
    static bool allows(qint64 width, qint64 height);
    // The same rule for a given amount of available memory in bytes (negative: unknown, so that only
    // the fixed ceiling applies).
    static bool allows(qint64 width, qint64 height, qint64 availableBytes);
    // The most pixels a picture may have now.
    static qint64 maxPixels();

    // MemAvailable in bytes, or -1 when the system does not say.
    static qint64 availableMemory();
    // MemAvailable in bytes from the text of /proc/meminfo, or -1 when it has none.
    static qint64 parseMemAvailable(const QByteArray& meminfo);

    // The process-wide budget in bytes: budgetFor() the machine's memory, unless a test set another.
    static qint64 processBytes();
    // The budget on a machine with physicalBytes of memory: half of it, at least
    // kLeastProcessBytes; kProcessBytes when the memory is not known (0 or below).
    static qint64 budgetFor(qint64 physicalBytes);
    // MemTotal in bytes from the text of /proc/meminfo, or -1 when it has none.
    static qint64 parseMemTotal(const QByteArray& meminfo);
    // Test seam: another process-wide budget in bytes; a negative value restores the machine's.
    static void setProcessBytesOverride(qint64 bytes);

    // Test seam: a fixed amount of available memory in bytes; a negative value restores the real one.
    static void setAvailableMemoryOverride(qint64 bytes);

private:
    // The value in bytes of one field of /proc/meminfo ("MemTotal:"), or -1.
    static qint64 parseMemInfoField(const QByteArray& meminfo, const char* field);
};

} // namespace platform
