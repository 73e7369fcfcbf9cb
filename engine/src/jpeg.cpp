#include <climits>
#include <cstdint>
#include <memory>

#include "large_pages.h"
#include "zvc/files.h"
#include "zve/texture.h"

// Static so the decoder cannot clash with another copy of stb_image in the same program.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace zve {

namespace {

// Debian's stb_image builds Huffman tables from DHT counts without checking that they total at
// most 256, which writes past its tables. Reject such files before the decoder sees them. The walk
// follows the decoder: junk before a marker is skipped, segments by their length, scan data up to
// the next marker that is neither stuffing nor a restart.
struct Bytes {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t i) const { return i < size ? data[i] : 0; }  // the decoder reads 0 past the end
};

bool huffmanTablesFit(const Bytes& b, size_t pos, long length) {
    while (length > 0) {
        ++pos;  // table class and number
        long n = 0;
        for (int i = 0; i < 16; ++i) n += b.at(pos++);
        if (n > 256) return false;
        pos += static_cast<size_t>(n);
        length -= 17 + n;
    }
    return true;
}

size_t skipScanData(const Bytes& b, size_t pos) {
    while (pos + 1 < b.size) {
        const uint8_t next = b.data[pos + 1];
        if (b.data[pos] != 0xFF) ++pos;
        else if (next == 0xFF) ++pos;
        else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) pos += 2;
        else break;
    }
    return pos;
}

// Without a start-of-image marker (fill bytes allowed) the decoder reads no further and names
// the failure itself.
bool startsWithSoi(const Bytes& b) {
    if (b.at(0) != 0xFF) return false;
    size_t pos = 0;
    while (b.at(pos) == 0xFF) ++pos;
    return b.at(pos) == 0xD8;
}

bool huffmanTablesSafe(const Bytes& b) {
    if (!startsWithSoi(b)) return true;
    size_t pos = 0;
    while (pos < b.size) {
        while (pos < b.size && b.data[pos] != 0xFF) ++pos;
        while (pos < b.size && b.data[pos] == 0xFF) ++pos;
        if (pos >= b.size) return true;
        const uint8_t marker = b.data[pos++];
        if (marker == 0xD9) return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        const size_t length = static_cast<size_t>(b.at(pos)) << 8 | b.at(pos + 1);
        if (marker == 0xC4 && !huffmanTablesFit(b, pos + 2, static_cast<long>(length) - 2)) return false;
        pos += length;
        if (marker == 0xDA) pos = skipScanData(b, pos);
    }
    return true;
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, Texture& out, std::string& err) {
    if (size > INT_MAX) {
        err = "image too large";
        return false;
    }
    if (!huffmanTablesSafe(Bytes{data, size})) {
        err = "bad DHT header";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The decoder allocates for the frame header's size before it reads a single block, so a few
    // bytes can demand gigabytes. Reading the header alone allocates nothing of that size.
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) &&
        (w > kMaxTextureSide || h > kMaxTextureSide)) {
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

bool loadJpegFile(const std::string& path, Texture& out, std::string& err) {
    std::vector<uint8_t> bytes;
    if (!zvc::readFile(zvc::fromUtf8(path), bytes, SIZE_MAX)) {
        err = "cannot open " + path;
        return false;
    }
    return decodeJpeg(bytes.data(), bytes.size(), out, err);
}

}  // namespace zve
