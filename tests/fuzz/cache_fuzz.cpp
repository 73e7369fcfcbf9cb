// A texture cache file in the per-user folder, read the way the plug-in and explorer read it.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zvc/cache.h"
#include "zve/texture.h"

namespace {

// Lowercase hex, two digits per byte, the form cachedSha is compared against below.
std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}

}  // namespace

// Writes the input as the cache file of id and index 0. framed means the input is at least
// kHeaderSize bytes long and opens with kMagic.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zvfuzz::home();
    const std::string id = "fuzz_texture";
    zvfuzz::writeBytes(zvc::texturePath(id, 0), data, size);
    const bool framed = size >= zvc::kHeaderSize && std::memcmp(data, zvc::kMagic, sizeof zvc::kMagic) == 0;

    // The digest must be the hex of the header bytes from offset 4 up to kHeaderSize, and empty
    // for any unframed file.
    const std::string sha = zvc::cachedSha(id, 0);
    zvfuzz::require(sha == (framed ? hex(data + 4, zvc::kHeaderSize - 4) : std::string()),
                    "digest is the header's, or none for a file without one");

    std::vector<uint8_t> jpeg;
    const bool loaded = zvc::loadTexture(id, 0, jpeg);
    zvfuzz::require(loaded == framed, "a file loads exactly when its header is good");
    if (!loaded) return 0;
    zvfuzz::require(jpeg.size() == size - zvc::kHeaderSize &&
                        std::equal(jpeg.begin(), jpeg.end(), data + zvc::kHeaderSize),
                    "the payload is the file after its header");
    // The payload then goes to the JPEG decoder; its result and err are not checked, only that the
    // call returns.
    zve::Texture tex;
    std::string err;
    zve::decodeJpeg(jpeg.data(), jpeg.size(), tex, err);
    return 0;
}
