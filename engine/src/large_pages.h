#pragma once
// Asking the kernel to hold a buffer in 2 MB pages.

#include <cstdint>
#include <vector>

namespace zve::detail {

// Best effort: without transparent huge pages or on kernels before 6.1 nothing changes.
void preferLargePages(std::vector<uint8_t>& bytes);

}  // namespace zve::detail
