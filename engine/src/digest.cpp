/*
 * Fills a buffer from the kernel's random source, retrying interrupted or partial reads, and gives
 * a buffer's SHA-256 digest as lowercase hex.
 */
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>

#include "hex.h"
#include "zvc/files.h"

namespace zvc {

bool randomBytes(void* buf, size_t n) {
    auto* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
        const ssize_t r = ::getrandom(p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

std::string sha256Hex(const void* data, size_t n) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failed digest yields an empty string rather than any hex.
    if (EVP_Digest(data, n, md, &len, EVP_sha256(), nullptr) != 1) return {};
    return detail::hexLower(md, len);
}

}  // namespace zvc
