/*
 * Keeps one process-wide count of the bytes held by decoded pictures, and decides whether a new
 * picture may be decoded. reserve adds to the count only when the picture fits beside what is
 * held, within a budget taken from MemTotal. allows judges a size against kMaxPixels and the
 * current MemAvailable. A Reservation gives its bytes back when destroyed. attach ties that moment
 * to the last copy of the decoded QImage through QImage's cleanup function. The test seams are
 * atomics, where -1 means no override.
 */
#include "platform/imaging/PictureSizeLimit.h"

#include <QColorSpace>
#include <QFile>
#include <QList>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
// -1: no override, so /proc/meminfo is read.
std::atomic<qint64>& memoryOverride()
{
    static std::atomic<qint64> bytes{-1};
    return bytes;
}

std::atomic<qint64>& budgetOverride()
{
    static std::atomic<qint64> bytes{-1};
    return bytes;
}

// The sum of the bytes of every valid Reservation alive now.
std::atomic<qint64>& held()
{
    static std::atomic<qint64> bytes{0};
    return bytes;
}

// What a picture given to attach() keeps alive: its own pixels and its reservation.
struct HeldPicture {
    QImage picture;
    PictureSizeLimit::Reservation reservation;
};

// QImage's cleanup for pictures made by attach. Deleting the HeldPicture frees the pixels and
// destroys the reservation, which gives its bytes back.
void releaseHeldPicture(void* info)
{
    delete static_cast<HeldPicture*>(info);
}
} // namespace

// The source is left empty, so its destructor gives back nothing and the bytes are counted once.
PictureSizeLimit::Reservation::Reservation(Reservation&& other) noexcept : valid_(other.valid_), bytes_(other.bytes_)
{
    other.valid_ = false;
    other.bytes_ = 0;
}

PictureSizeLimit::Reservation& PictureSizeLimit::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        // The bytes this reservation held are given back before it takes over the other's.
        release();
        valid_ = other.valid_;
        bytes_ = other.bytes_;
        other.valid_ = false;
        other.bytes_ = 0;
    }
    return *this;
}

PictureSizeLimit::Reservation::~Reservation()
{
    release();
}

void PictureSizeLimit::Reservation::shrinkTo(qint64 bytes)
{
    // Only shrinks: growing, negative or invalid requests change nothing. With 400 held,
    // shrinkTo(100) gives 300 back.
    if (!valid_ || bytes < 0 || bytes >= bytes_) return;
    held().fetch_sub(bytes_ - bytes);
    bytes_ = bytes;
}

void PictureSizeLimit::Reservation::release()
{
    if (valid_) held().fetch_sub(bytes_);
    valid_ = false;
    bytes_ = 0;
}

PictureSizeLimit::Reservation PictureSizeLimit::reserve(qint64 width, qint64 height)
{
    Reservation reservation;
    // allows also keeps both sides within 31 bits, so the products below cannot overflow.
    if (!allows(width, height)) return reservation;
    const qint64 pixels = width * height;
    // Checks 8 bytes a pixel (picture and working copy), but keeps only 4 reserved. A 10000 ×
    // 10000 picture needs held + 800 MB within the budget and reserves 400 MB.
    const qint64 bytes = pixels * kHeldBytesPerPixel;
    // The picture, and for a moment a working copy of it, beside everything held; several decodes
    // may ask at once, so the check and the reservation are one step.
    qint64 current = held().load();
    do {
        if (current + pixels * kBytesPerPixel > processBytes()) return reservation;
    } while (!held().compare_exchange_weak(current, current + bytes));
    reservation.valid_ = true;
    reservation.bytes_ = bytes;
    return reservation;
}

PictureSizeLimit::Reservation PictureSizeLimit::account(qint64 width, qint64 height)
{
    Reservation reservation;
    // No budget check, only the same 31-bit bounds that keep the product from overflowing.
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff) return reservation;
    reservation.bytes_ = width * height * kHeldBytesPerPixel;
    reservation.valid_ = true;
    held().fetch_add(reservation.bytes_);
    return reservation;
}

QImage PictureSizeLimit::attach(QImage picture, Reservation reservation)
{
    // The by-value reservation is destroyed on return, so its bytes are given back here.
    if (picture.isNull() || !reservation.isValid()) return picture;
    // The decoded picture may need fewer bytes than were reserved, as after a reduced decode.
    reservation.shrinkTo(picture.sizeInBytes());
    auto* keep = new HeldPicture{std::move(picture), std::move(reservation)};
    const QImage& own = keep->picture;
    // The pixels are the decoded picture's own (it is not shared, so bits() copies nothing); the
    // new picture frees them, and gives the reservation back, when its last copy goes.
    uchar* pixels = keep->picture.bits();
    // keep owns the pixels and the reservation until the cleanup deletes it.
    QImage shared(pixels, own.width(), own.height(), own.bytesPerLine(), own.format(), releaseHeldPicture, keep);
    // A QImage built on foreign bits starts with none of these, so each one is copied over.
    shared.setColorTable(own.colorTable());
    shared.setColorSpace(own.colorSpace());
    shared.setDotsPerMeterX(own.dotsPerMeterX());
    shared.setDotsPerMeterY(own.dotsPerMeterY());
    shared.setOffset(own.offset());
    shared.setDevicePixelRatio(own.devicePixelRatio());
    for (const QString& key : own.textKeys()) shared.setText(key, own.text(key));
    return shared;
}

qint64 PictureSizeLimit::processBytes()
{
    const qint64 fixed = budgetOverride().load();
    if (fixed >= 0) return fixed;
    // The machine's memory does not change while the program runs: read once.
    static const qint64 machine = [] {
        QFile file(QStringLiteral("/proc/meminfo"));
        if (!file.open(QIODevice::ReadOnly)) return qint64(-1);
        return parseMemTotal(file.read(16384));
    }();
    return budgetFor(machine);
}

qint64 PictureSizeLimit::budgetFor(qint64 physicalBytes)
{
    if (physicalBytes <= 0) return kProcessBytes;
    // 16 GiB gives 8 GiB. 2 GiB gives 1 GiB, which is raised to 1200 MiB.
    return std::max(physicalBytes / kMachineShare, kLeastProcessBytes);
}

void PictureSizeLimit::setProcessBytesOverride(qint64 bytes)
{
    budgetOverride().store(bytes);
}

qint64 PictureSizeLimit::heldBytes()
{
    return held().load();
}

bool PictureSizeLimit::allows(qint64 width, qint64 height)
{
    return allows(width, height, availableMemory());
}

bool PictureSizeLimit::allows(qint64 width, qint64 height, qint64 availableBytes)
{
    if (width <= 0 || height <= 0) return false;
    // Each side fits in 31 bits, so the product cannot overflow.
    if (width > 0x7fffffff || height > 0x7fffffff) return false;
    const qint64 pixels = width * height;
    if (pixels > kMaxPixels) return false;
    // Memory unknown: only the pixel ceiling applies.
    if (availableBytes < 0) return true;
    // A 10000 × 10000 picture needs 800 MB plus 256 MiB of MemAvailable.
    return pixels * kBytesPerPixel + kHeadroomBytes <= availableBytes;
}

qint64 PictureSizeLimit::maxPixels()
{
    const qint64 available = availableMemory();
    if (available < 0) return kMaxPixels;
    // With 1 GiB available: (1024 - 256) MiB / 8 is about 100 million pixels. Below the headroom,
    // the result is clamped to 0.
    return std::clamp<qint64>((available - kHeadroomBytes) / kBytesPerPixel, 0, kMaxPixels);
}

qint64 PictureSizeLimit::availableMemory()
{
    const qint64 fixed = memoryOverride().load();
    if (fixed >= 0) return fixed;
    // Read on every call, unlike MemTotal, since available memory changes.
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // /proc files report no size; one read gives the whole (short) text.
    return parseMemAvailable(file.read(16384));
}

qint64 PictureSizeLimit::parseMemAvailable(const QByteArray& meminfo)
{
    return parseMemInfoField(meminfo, "MemAvailable:");
}

qint64 PictureSizeLimit::parseMemTotal(const QByteArray& meminfo)
{
    return parseMemInfoField(meminfo, "MemTotal:");
}

qint64 PictureSizeLimit::parseMemInfoField(const QByteArray& meminfo, const char* field)
{
    const QByteArray name(field);
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith(name)) continue;
        // What follows the name, with repeated spaces collapsed: the number, then its unit.
        const QList<QByteArray> parts = line.mid(name.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok || value < 0) return -1;
        const QByteArray unit = parts.value(1).toLower();
        // "MemAvailable:   8123456 kB" gives 8318418944 bytes. A unit other than kB or none gives
        // -1.
        if (unit == "kb") return value * 1024;
        if (unit.isEmpty()) return value;
        return -1;
    }
    return -1;
}

void PictureSizeLimit::setAvailableMemoryOverride(qint64 bytes)
{
    memoryOverride().store(bytes);
}

} // namespace platform
