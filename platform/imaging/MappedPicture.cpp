/*
 * Builds QImages whose pixels live in private anonymous mmap memory, and passes the kernel hints
 * about pages of that memory. The address and length go into a heap Mapping that QImage holds as
 * its cleanup argument, so unmap runs when the picture's last copy goes. releasePages and
 * populatePages work on 4096-byte-aligned ranges inside such memory.
 */
#include "platform/imaging/MappedPicture.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace platform {

namespace {
// What munmap needs, kept until the picture releases its data.
struct Mapping {
    void* address;
    std::size_t length;
};

void unmap(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->address, mapping->length);
    delete mapping;
}
} // namespace

QImage mappedPicture(int width, int height, std::size_t length)
{
    // Four bytes a pixel: a width of 1000 gives 4000-byte rows, so length must be at least height
    // × 4000.
    return mappedPicture(width, height, QImage::Format_RGB32, qsizetype(width) * 4, length);
}

QImage mappedPicture(int width, int height, QImage::Format format, qsizetype bytesPerLine, std::size_t length)
{
    void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return QImage();
    auto* mapping = new (std::nothrow) Mapping{address, length};
    if (!mapping) {
        munmap(address, length);
        return QImage();
    }
    QImage picture(static_cast<uchar*>(address), width, height, bytesPerLine, format, unmap, mapping);
    // When the picture is null, the memory and Mapping are freed here so nothing is left mapped.
    if (picture.isNull()) unmap(mapping);
    return picture;
}

void releasePages(uchar* begin, std::size_t length)
{
    const std::uintptr_t page = 4096;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    // The start is rounded up and the end rounded down, so partly covered pages keep their bytes:
    // begin 0x1010 with length 0x3000 releases only 0x2000 to 0x4000.
    const std::uintptr_t end = (start + length) & ~(page - 1);
    if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void populatePages(uchar* begin, std::size_t length)
{
#ifdef MADV_POPULATE_WRITE
    // From the first whole page on: a page begun before begin is left to fault in as it is written.
    const std::uintptr_t page = 4096;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t end = start + length;
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    // The range starts at the first whole page and runs to begin + length, with the end not
    // rounded.
    if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)length;
#endif
}

} // namespace platform
