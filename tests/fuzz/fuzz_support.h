#pragma once
// Helpers shared by the fuzz targets: a failed property aborts so that both libFuzzer and the
// corpus runner stop on it with the input that broke it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "temp_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace zvfuzz {

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

// One private HOME for the whole process; never the real one.
inline const std::filesystem::path& home() {
    static const zvtest::TempHome temp;
    return temp.path();
}

inline void writeBytes(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(static_cast<bool>(out.flush()), "cannot write the input file");
}

}  // namespace zvfuzz
