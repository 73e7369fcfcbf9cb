/*
 * Turns bytes into lowercase hex, two digits per byte with the high nibble first, so 0xA5 becomes
 * "a5".
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvc::detail {

inline std::string hexLower(const uint8_t* bytes, size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = digits[bytes[i] >> 4];
        s[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return s;
}

}  // namespace zvc::detail
