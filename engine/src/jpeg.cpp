#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "jpeg_markers.h"
#include "large_pages.h"
#include "zve/texture.h"

// Static so the decoder cannot clash with another copy of stb_image in the same program.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// Its planes, coefficients and tables start as whatever the heap held; a damaged file the walk lets
// through (a restart interval with its markers missing ends a scan early) would show that memory.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#include <stb_image.h>

namespace zve {

namespace {

bool withinLimits(int width, int height, const DecodeLimits& limits) {
    return width <= limits.maxSide && height <= limits.maxSide && int64_t{width} * height <= limits.maxArea;
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, Texture& out, std::string& err, const DecodeLimits& limits) {
    if (size > INT_MAX) {
        err = "image too large";
        return false;
    }
    if (const char* refusal = detail::jpegMarkersRefusal(data, size)) {
        err = refusal;
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The decoder allocates for the frame header's size before it reads a single block, so a few
    // bytes can demand gigabytes. Reading the header alone allocates nothing of that size.
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) &&
        !withinLimits(w, h, limits)) {
        err = "image too large";
        return false;
    }
    // The reason is per thread and only set on failure: clear it so an old one is not reported.
    stbi__g_failure_reason = nullptr;
    stbi_uc* rgb = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3);
    if (!rgb) {
        const char* reason = stbi_failure_reason();
        err = reason ? reason : "decode failed";
        return false;
    }
    const std::unique_ptr<stbi_uc, void (*)(void*)> owned(rgb, stbi_image_free);
    out.pixels.assign(rgb, rgb + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    detail::preferLargePages(out.pixels);
    out.width = w;
    out.height = h;
    out.uid = Texture::nextUid();
    return true;
}

}  // namespace zve
