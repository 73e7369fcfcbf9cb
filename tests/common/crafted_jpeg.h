#pragma once
// A baseline grey JPEG of about 140 bytes that declares any size and decodes at it: every block is
// a zero DC difference and an end of block, which is what the decoder's zero padding past the data
// reads too. At 16000x16000 it is a decompression bomb.

#include <cstdint>
#include <vector>

namespace zvtest {

inline std::vector<uint8_t> jpegDeclaring(uint16_t width, uint16_t height) {
    std::vector<uint8_t> b;
    b.reserve(160);
    b.insert(b.end(), {0xFF, 0xD8});
    b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});  // quantisation table 0
    b.insert(b.end(), 64, 1);
    b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                       uint8_t(width), 0x01, 0x01, 0x11, 0x00});
    // One code each, of one bit: DC category 0 and AC end of block.
    for (const uint8_t tableClass : {0x00, 0x10}) {
        b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, tableClass, 0x01});
        b.insert(b.end(), 15, 0);
        b.push_back(0x00);
    }
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    b.insert(b.end(), {0x00, 0xFF, 0xD9});
    return b;
}

}  // namespace zvtest
