/*
 * Hands out texture uids 1, 2, 3 and on from one atomic counter.
 */
#include "zve/texture.h"

#include <atomic>

namespace zve {

uint64_t Texture::nextUid() {
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1) + 1;
}

}  // namespace zve
