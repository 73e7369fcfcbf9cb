#pragma once
// Checks on a JPEG's marker segments that Debian's stb_image leaves out and that it needs.

#include <cstddef>
#include <cstdint>

namespace zve::detail {

// The reason the decoder must not see these bytes, or nullptr when it may.
const char* jpegTablesRefusal(const uint8_t* data, size_t size);

}  // namespace zve::detail
