#pragma once

#include <QImage>

#include <cstddef>

namespace platform {

// An RGB32 picture of width × height pixels (four bytes a pixel, rows packed) in fresh anonymous
// memory of `length` bytes, at least the rows' own; bytes past the rows are the caller's scratch.
// The memory goes back to the system as soon as the last copy of the picture goes. A null picture
// when the memory cannot be had.
QImage mappedPicture(int width, int height, std::size_t length);
// The same for a picture of any format whose rows are bytesPerLine apart.
QImage mappedPicture(int width, int height, QImage::Format format, qsizetype bytesPerLine, std::size_t length);

// Gives the whole pages from begin for length bytes of a mapped picture's memory back to the
// system (they read as zeros afterwards): scratch bytes past the rows, once they are used.
void releasePages(uchar* begin, std::size_t length);

// Maps in the pages of a mapped picture's memory from begin for length bytes in one call, without
// changing their contents (a page only partly in the range is left out): for memory about to be written
// from end to end, one pass of the kernel costs about two thirds of a page fault every 4 KB. Does
// nothing where the system cannot.
void populatePages(uchar* begin, std::size_t length);

} // namespace platform
