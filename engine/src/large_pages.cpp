#include "large_pages.h"

#include <sys/mman.h>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1; glibc 2.36 does not name it yet
#endif

namespace zve::detail {

// A turned layer reads a few texels from each of hundreds of texture rows per strip, each row
// on pages of its own: in 4 kB pages the address translations of eight textures overflow the
// TLB. Only whole 2 MB pages inside the buffer can be remapped; the ends stay as they are.
void preferLargePages(std::vector<uint8_t>& bytes) {
    constexpr uintptr_t kLarge = uintptr_t(1) << 21;
    const auto begin = reinterpret_cast<uintptr_t>(bytes.data());
    const uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t last = (begin + bytes.size()) & ~(kLarge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_COLLAPSE);
}

}  // namespace zve::detail
