// result.json as the explorer writes it back into the session folder.

#include <string>

#include "fuzz_support.h"
#include "session_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ExplorerChoice c = readChoice(std::string(reinterpret_cast<const char*>(data), size));
    // NotObject and Bad end the check; BadOpacity and Ok fall through to the range checks shared
    // after the switch.
    switch (c.status) {
        case ExplorerChoice::NotObject:
            zvfuzz::require(c.error.empty(), "nothing to say for a non-object");
            return 0;
        case ExplorerChoice::Bad:
            zvfuzz::require(!c.error.empty(), "a bad result says which key");
            return 0;
        case ExplorerChoice::BadOpacity:
            // A bad opacity must carry an error and leave hasOpacity false.
            zvfuzz::require(!c.error.empty() && !c.hasOpacity, "a bad opacity is reported, not used");
            break;
        case ExplorerChoice::Ok:
            // opacity is bounded only when present, on a 0 to 100 scale.
            zvfuzz::require(!c.hasOpacity || (c.opacity >= 0 && c.opacity <= 100), "opacity is 0 to 100");
            break;
    }
    zvfuzz::require(c.quality == 0 || c.quality == 1, "quality is 0 or 1");
    zvfuzz::require(c.blend >= 0 && c.blend <= 12, "blend is 0 to 12");
    zvfuzz::require(c.fit >= 0 && c.fit <= 2, "fit is 0 to 2");
    return 0;
}
