#pragma once
// Checks on a JPEG's marker segments that Debian's stb_image leaves out and that it needs.

#include <cstddef>
#include <cstdint>

namespace zve::detail {

// The decoder walks the whole image for every scan a file holds, however few bytes the scan takes.
// libjpeg's encoders write 6 progressive scans for grey, 10 for colour, 14 for RGB kept as RGB and 18
// for CMYK; 20 scans of the costliest kinds still decode within twice the time of an ordinary noisy
// file of the same size (bench/jpeg).
inline constexpr int kMaxProgressiveScans = 20;

// The reason the decoder must not see these bytes, or nullptr when it may.
const char* jpegMarkersRefusal(const uint8_t* data, size_t size);

}  // namespace zve::detail
