// The session request: request.json and frame.rgb packed into one input. The input is split at
// its first NUL byte (which JSON text never holds): request.json is what comes before it,
// frame.rgb what follows; without a NUL there is no frame.rgb.

#include <cstring>
#include <filesystem>

#include "app/request.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = zvfuzz::home() / "session";
    fs::create_directories(dir);
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t jsonSize = nul ? size_t(nul - data) : size;
    zvfuzz::writeBytes(dir / "request.json", data, jsonSize);
    if (nul) zvfuzz::writeBytes(dir / "frame.rgb", nul + 1, size - jsonSize - 1);
    else fs::remove(dir / "frame.rgb");

    Request r;
    if (!readRequest(dir, r)) return 0;
    zvfuzz::require(r.quality == 0 || r.quality == 1, "quality is 0 or 1");
    zvfuzz::require(r.params.blend >= 0 && r.params.blend <= 12, "blend is 0 to 12");
    zvfuzz::require(r.params.fit >= 0 && r.params.fit <= 2, "fit is 0 to 2");
    if (r.frameW == 0 && r.frameH == 0) {
        zvfuzz::require(r.frame.empty(), "no frame without a size");
        return 0;
    }
    zvfuzz::require(r.frameW >= 1 && r.frameW <= 2048 && r.frameH >= 1 && r.frameH <= 2048,
                    "frame sides within 1 to 2048");
    const size_t pixels = size_t(r.frameW) * size_t(r.frameH);
    zvfuzz::require(r.frame.size() == pixels * 4, "frame matches its size");
    zvfuzz::require(rgbaFromFloat(r.frame, r.frameW, r.frameH).size() == pixels * 4,
                    "frame converts for display");
    return 0;
}
