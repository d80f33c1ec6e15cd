#include "platform/imaging/MappedPicture.h"

#include <sys/mman.h>

#include <new>

namespace platform {

namespace {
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
    void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return QImage();
    // A picture is written once from end to end: in pages of 2 MB where the system offers them, it
    // costs a few hundred page faults instead of one every 4 KB (a 24-megapixel picture: 24,000).
    madvise(address, length, MADV_HUGEPAGE);
    auto* mapping = new (std::nothrow) Mapping{address, length};
    if (!mapping) {
        munmap(address, length);
        return QImage();
    }
    QImage picture(static_cast<uchar*>(address), width, height, width * 4, QImage::Format_RGB32, unmap, mapping);
    if (picture.isNull()) unmap(mapping);
    return picture;
}

} // namespace platform
