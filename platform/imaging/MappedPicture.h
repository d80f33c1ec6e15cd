#pragma once

#include <QImage>

#include <cstddef>

namespace platform {

// An RGB32 picture of width × height pixels (four bytes a pixel, rows packed) in fresh anonymous
// memory of `length` bytes, at least the rows' own; bytes past the rows are the caller's scratch.
// The memory goes back to the system as soon as the last copy of the picture goes. A null picture
// when the memory cannot be had.
QImage mappedPicture(int width, int height, std::size_t length);

} // namespace platform
