// JPEG bytes as they come from the network or a cache file.

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zve/texture.h"

// The texture starts at 1 by 2 with six set bytes, and before keeps a copy, so a failed decode can
// be shown to change no field, uid included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zve::Texture tex;
    tex.width = 1;
    tex.height = 2;
    tex.pixels = {1, 2, 3, 4, 5, 6};
    const zve::Texture before = tex;
    std::string err;
    if (zve::decodeJpeg(data, size, tex, err)) {
        // A decode must give positive sides, three bytes per pixel and a fresh uid.
        zvfuzz::require(tex.width > 0 && tex.height > 0, "decoded size is positive");
        zvfuzz::require(tex.pixels.size() == size_t(tex.width) * size_t(tex.height) * 3,
                        "decoded pixels match the size");
        zvfuzz::require(tex.uid != before.uid, "a decode draws a new uid");
    } else {
        zvfuzz::require(!err.empty(), "a failed decode says why");
        zvfuzz::require(tex.width == before.width && tex.height == before.height &&
                            tex.pixels == before.pixels && tex.uid == before.uid,
                        "a failed decode leaves the texture as it was");
    }
    return 0;
}
