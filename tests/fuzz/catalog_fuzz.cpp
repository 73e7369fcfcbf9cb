// The catalogue JSON as the server (or the saved catalog.json) gives it.

#include <string>
#include <vector>

#include "api/catalog.h"
#include "fuzz_support.h"
#include "zvc/files.h"

// out starts with one sentinel entry, so a rejected text can be shown to leave it untouched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TextureInfo> out(1);
    out[0].id = "kept";
    if (!parseCatalog(text, out)) {
        zvfuzz::require(out.size() == 1 && out[0].id == "kept", "a rejected catalogue leaves out alone");
        return 0;
    }
    // After a successful parse, every entry left in out must meet the limits: fit -1 to 2, a
    // 64-character digest, size 1 to 64 MiB (67108864 bytes) and sides 1 to 32767.
    for (const TextureInfo& t : out) {
        zvfuzz::require(zvc::validId(t.id), "every entry has a valid id");
        zvfuzz::require(t.fit >= -1 && t.fit <= 2, "fit is -1 to 2");
        for (const TextureQuality& q : t.qualities) {
            zvfuzz::require(q.sha256.size() == 64, "digest has 64 characters");
            zvfuzz::require(q.size >= 1 && q.size <= 64 * 1024 * 1024, "size within the cap");
            zvfuzz::require(q.width >= 1 && q.width <= 32767 && q.height >= 1 && q.height <= 32767,
                            "sides within range");
        }
    }
    return 0;
}
