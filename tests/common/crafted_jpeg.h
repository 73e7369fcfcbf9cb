#pragma once
// JPEGs of about 140 bytes, built segment by segment, that declare any size and decode at it.
// Each Huffman table holds one code, by default of one bit for symbol 0 (DC category 0, AC end of
// block), and each scan's data is one zero byte, which is what the decoder's zero padding past the data
// reads too.
// At 16000x16000 it is a decompression bomb.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zvtest {

struct CraftedJpeg {
    std::vector<uint8_t> bytes;

    CraftedJpeg() {
        bytes.reserve(256);
        bytes.insert(bytes.end(), {0xFF, 0xD8});
    }

    // A quantisation table, all ones.
    CraftedJpeg& quant(uint8_t id = 0) {
        bytes.insert(bytes.end(), {0xFF, 0xDB, 0x00, 0x43, id});
        bytes.insert(bytes.end(), 64, 1);
        return *this;
    }
    // sof 0xC0 baseline, 0xC2 progressive; component n+1 (sampled 1x1) uses the n-th quantisation
    // table of quantTables: one component, grey, by default.
    CraftedJpeg& frame(uint16_t width, uint16_t height, uint8_t sof = 0xC0,
                       std::initializer_list<uint8_t> quantTables = {0}) {
        const auto count = static_cast<uint8_t>(quantTables.size());
        bytes.insert(bytes.end(), {0xFF, sof, 0x00, uint8_t(8 + 3 * count), 0x08, uint8_t(height >> 8),
                                   uint8_t(height), uint8_t(width >> 8), uint8_t(width), count});
        uint8_t id = 1;
        for (const uint8_t table : quantTables) bytes.insert(bytes.end(), {id++, 0x11, table});
        return *this;
    }
    // classAndId as in the segment: 0x0n DC table n, 0x1n AC table n. The one code, a zero bit, stands
    // for symbol.
    CraftedJpeg& table(uint8_t classAndId, uint8_t symbol = 0x00, uint8_t codeLength = 1) {
        bytes.insert(bytes.end(), {0xFF, 0xC4, 0x00, 0x14, classAndId});
        for (uint8_t length = 1; length <= 16; ++length) bytes.push_back(length == codeLength ? 1 : 0);
        bytes.push_back(symbol);
        return *this;
    }
    // A restart marker due every `interval` blocks.
    CraftedJpeg& restartInterval(uint16_t interval) {
        bytes.insert(bytes.end(), {0xFF, 0xDD, 0x00, 0x04, uint8_t(interval >> 8), uint8_t(interval)});
        return *this;
    }
    // selectors as in the segment: DC table in the high nibble, AC table in the low one.
    CraftedJpeg& scan(uint8_t selectors, uint8_t first = 0, uint8_t last = 63, uint8_t approximation = 0) {
        bytes.insert(bytes.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, selectors, first, last, approximation, 0x00});
        return *this;
    }
    // A scan of the components with these ids, each with the same tables.
    CraftedJpeg& scanOf(std::initializer_list<uint8_t> ids, uint8_t first = 0, uint8_t last = 63,
                        uint8_t approximation = 0, uint8_t selectors = 0x00) {
        const auto count = static_cast<uint8_t>(ids.size());
        bytes.insert(bytes.end(), {0xFF, 0xDA, 0x00, uint8_t(6 + 2 * count), count});
        for (const uint8_t id : ids) bytes.insert(bytes.end(), {id, selectors});
        bytes.insert(bytes.end(), {first, last, approximation, 0x00});
        return *this;
    }
    // More zero bytes of scan data: the decoder reads a code longer than the data before a marker as
    // damaged, and zeros once past it.
    CraftedJpeg& zeros(size_t count) {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    std::vector<uint8_t> end() {
        bytes.insert(bytes.end(), {0xFF, 0xD9});
        return bytes;
    }
};

inline std::vector<uint8_t> jpegDeclaring(uint16_t width, uint16_t height) {
    return CraftedJpeg().quant().frame(width, height).table(0x00).table(0x10).scan(0x00).end();
}

}  // namespace zvtest
