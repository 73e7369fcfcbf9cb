/*
 * Builds small in-memory images for the decoder tests. Each encoder hands stb_image_write a
 * callback that appends output chunks to a vector, and greyTexture fills a texture by repeating
 * each code across three channels.
 */
#include "image_fixtures.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace zvtest {

namespace {

// context is the output vector; chunks are appended in the order the encoder produces them.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> encodeJpeg(int w, int h, int comp, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(append, &out, w, h, comp, pixels.data(), 95);
    return out;
}

std::vector<uint8_t> encodePng(int w, int h, int comp, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    // Row stride is w * comp bytes because the rows are tightly packed.
    stbi_write_png_to_func(append, &out, w, h, comp, pixels.data(), w * comp);
    return out;
}

zve::Texture greyTexture(int32_t w, int32_t h, const std::vector<uint8_t>& codes) {
    zve::Texture t;
    t.width = w;
    t.height = h;
    // Three equal bytes per code make one grey RGB texel.
    for (const uint8_t c : codes) t.pixels.insert(t.pixels.end(), {c, c, c});
    return t;
}

}  // namespace zvtest
