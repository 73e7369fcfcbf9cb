// A stand-in plug-in binary: linked like zorvel.ofx, so that the launcher's own address lies in
// a shared object that the tests place inside a bundle-shaped folder.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "launcher.h"

namespace {

void copyOut(const std::string& text, char* out, std::size_t cap) {
    const std::size_t n = std::min(text.size(), cap - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void zvprobe_explorer_path(char* out, std::size_t cap) {
    copyOut(explorerPath().string(), out, cap);
}

// `text` comes in holding the caller's text and goes out holding what runExplorer left in it.
extern "C" __attribute__((visibility("default"))) bool zvprobe_run(const char* folder, char* text, std::size_t cap) {
    std::string failure = text;
    const bool ok = runExplorer(folder, failure);
    copyOut(failure, text, cap);
    return ok;
}
