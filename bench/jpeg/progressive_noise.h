/*
 * Builds a whole progressive JPEG in memory from random coefficients. progressiveNoise fills each
 * component's blocks, then writes the SOI, quantisation, frame and Huffman segments, one SOS
 * segment with its entropy-coded data for each entry of its scan script, and EOI. Huffman turns a
 * DHT entry's counts and symbols into a code and length per symbol, and BitWriter packs those
 * codes most-significant bit first. dcScan codes the DC passes; acFirst and acRefinement code one
 * block's AC band for a first pass and for a refinement pass. Both tables are function-local
 * statics, built on first use and shared by every scan.
 */
#pragma once
// Progressive JPEGs of random coefficients, written with the scan script libjpeg's encoders use by
// default (10 scans for colour sampled 4:2:0, 6 for grey) and the example Huffman tables from the
// JPEG standard: an ordinary file of the heaviest kind to decode, to measure crafted ones against.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace zvbench {

namespace noise_detail {

// Canonical codes: within one length the codes count upward, and moving to the next length doubles
// the next code. With one code of length 1 and two of length 2, the codes are 0, 10 and 11. code
// and length are indexed by symbol, so a symbol the table lacks keeps length 0. symbols must hold
// one entry per counted code.
struct Huffman {
    uint16_t code[256] = {};
    uint8_t length[256] = {};
    std::vector<uint8_t> segment;  // the DHT entry: counts, then symbols

    Huffman(uint8_t classAndId, const uint8_t (&counts)[16], const std::vector<uint8_t>& symbols)
        : segment(17 + symbols.size()) {
        // Table class in the high nibble and destination id in the low one, as the DHT entry
        // stores them.
        segment[0] = classAndId;
        std::copy(counts, counts + 16, segment.begin() + 1);
        std::copy(symbols.begin(), symbols.end(), segment.begin() + 17);
        uint16_t next = 0;
        size_t s = 0;
        for (uint8_t len = 1; len <= 16; ++len, next = uint16_t(next << 1))
            for (int i = 0; i < counts[len - 1]; ++i, ++s, ++next) {
                code[symbols[s]] = next;
                length[symbols[s]] = len;
            }
    }
};

// A function-local static, so it is built once, on the first call.
inline const Huffman& dcTable() {
    static const Huffman table(0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    return table;
}

inline const Huffman& acTable() {
    static const Huffman table(
        0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
        {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
         0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
         0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
         0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
         0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
         0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
         0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
         0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
         0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa});
    return table;
}

// bits holds the partial byte and count how many of its 8 bits are filled; between calls count is
// 0..7.
struct BitWriter {
    std::vector<uint8_t>& out;
    uint32_t bits = 0;
    int count = 0;

    // A length of 0 writes nothing; putValue relies on this for category 0.
    void put(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1u);
            if (++count == 8) byte();
        }
    }
    void symbol(const Huffman& h, uint8_t s) { put(h.code[s], h.length[s]); }
    void byte() {
        out.push_back(uint8_t(bits));
        // In entropy-coded data a 0xFF would read as the start of a marker, so a zero byte follows
        // it.
        if (bits == 0xFF) out.push_back(0);
        bits = 0;
        count = 0;
    }
    // Pads the last partial byte with 1 bits, so the scan ends on a byte boundary before the next
    // marker. Does nothing when count is 0.
    void flush() {
        while (count != 0) put(1, 1);
    }
};

// Bits needed to hold the magnitude, which is the number of extra bits putValue sends: 0 gives 0,
// 1 gives 1, 5 gives 3, 512 gives 10.
inline int category(int magnitude) {
    int n = 0;
    while (magnitude >> n) ++n;
    return n;
}

// The value's category and its bits as a first scan codes them: negative values one's complement.
inline void putValue(BitWriter& w, const Huffman& h, uint8_t run, int value) {
    const int size = category(std::abs(value));
    w.symbol(h, uint8_t(run << 4 | size));
    // Example value -5: size 3, and -6 masked to 3 bits is 010, the complement of 101. The value 5
    // sends 101.
    w.put(uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1), size);
}

// h, v: sampling factors, i.e. blocks per MCU across and down. blocksWide, blocksHigh: the
// component's whole block grid.
struct Component {
    int h, v, blocksWide, blocksHigh;
    std::vector<int16_t> coefficients;  // 64 a block, zigzag order
    int16_t* block(int x, int y) { return coefficients.data() + 64 * (size_t(y) * blocksWide + x); }
};

// components are 0-based indices and are written as ids c+1. first..last is the band in zigzag
// indices, and high and low are the successive-approximation bit positions. high 0 marks a first
// pass; any other value marks a refinement.
struct Scan {
    std::vector<int> components;
    int first, last, high, low;
};

// MCUs go in raster order, and within each MCU every listed component's h x v blocks go row by
// row. Example, colour with side 32: there are 2x2 MCUs, each with four luma blocks, then one
// block of each chroma component.
inline void dcScan(BitWriter& w, std::vector<Component>& comps, const Scan& s, int mcusWide, int mcusHigh) {
    // Each component's prediction restarts at 0 for every scan and follows the shifted values, not
    // the raw ones.
    std::vector<int> predicted(comps.size(), 0);
    for (int my = 0; my < mcusHigh; ++my)
        for (int mx = 0; mx < mcusWide; ++mx)
            for (const int c : s.components)
                for (int by = 0; by < comps[c].v; ++by)
                    for (int bx = 0; bx < comps[c].h; ++bx) {
                        const int value = comps[c].block(mx * comps[c].h + bx, my * comps[c].v + by)[0] >> s.low;
                        // A refinement sends bit low of the value raw, with no Huffman symbol. A
                        // first pass codes the difference from the previous block of the same
                        // component.
                        if (s.high != 0) {
                            w.put(uint32_t(value) & 1u, 1);
                            continue;
                        }
                        putValue(w, dcTable(), 0, value - predicted[c]);
                        predicted[c] = value;
                    }
}

// Magnitudes are shifted right by low before the zero test, and the sign is kept. Example: a run
// of 37 zeros before a nonzero gives two 0xF0 symbols of 16 zeros each, then the value coded with
// run 5.
inline void acFirst(BitWriter& w, const int16_t* block, const Scan& s) {
    int run = 0;
    for (int k = s.first; k <= s.last; ++k) {
        const int magnitude = std::abs(block[k]) >> s.low;
        if (magnitude == 0) {
            ++run;
            continue;
        }
        for (; run > 15; run -= 16) w.symbol(acTable(), 0xF0);
        putValue(w, acTable(), uint8_t(run), block[k] < 0 ? -magnitude : magnitude);
        run = 0;
    }
    // Trailing zeros end in an EOB of run 0, which covers only this block.
    if (run > 0) w.symbol(acTable(), 0x00);
}

// Coefficients already nonzero get one correction bit each, sent after the next symbol.
inline void acRefinement(BitWriter& w, const int16_t* block, const Scan& s) {
    // The last index whose shifted magnitude is exactly 1, i.e. the last coefficient that becomes
    // nonzero at this bit plane. It stays 0 when there is none, which is below first.
    int lastNew = 0;
    for (int k = s.first; k <= s.last; ++k)
        if ((std::abs(block[k]) >> s.low) == 1) lastNew = k;
    int run = 0;
    std::vector<uint32_t> corrections;
    const auto sendCorrections = [&] {
        for (const uint32_t bit : corrections) w.put(bit, 1);
        corrections.clear();
    };
    for (int k = s.first; k <= s.last; ++k) {
        const int magnitude = std::abs(block[k]) >> s.low;
        // Only coefficients still zero at this plane count toward the run; ones that were already
        // nonzero do not.
        if (magnitude == 0) {
            ++run;
            continue;
        }
        // A 16-zero symbol is sent only while a new nonzero still lies ahead. Past lastNew, the
        // zeros and any pending corrections are left to the final EOB.
        for (; run > 15 && k <= lastNew; run -= 16) {
            w.symbol(acTable(), 0xF0);
            sendCorrections();
        }
        if (magnitude > 1) {
            // Bit low of a coefficient that was already nonzero in an earlier pass.
            corrections.push_back(uint32_t(magnitude) & 1u);
            continue;
        }
        // A newly nonzero coefficient is always size 1. Its symbol is run<<4|1, followed by a sign
        // bit: 1 for positive, 0 for negative.
        w.symbol(acTable(), uint8_t(run << 4 | 1));
        w.put(block[k] > 0 ? 1 : 0, 1);
        sendCorrections();
        run = 0;
    }
    // An EOB closes the block when zeros or correction bits remain after the last new coefficient.
    if (run > 0 || !corrections.empty()) {
        w.symbol(acTable(), 0x00);
        sendCorrections();
    }
}

// The big-endian length counts its own two bytes plus the body. The 65-byte quantisation body
// gives 67.
inline void segment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body) {
    out.insert(out.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace noise_detail

// side a multiple of 16; components 1 (grey) or 3 (colour, 4:2:0).
inline std::vector<uint8_t> progressiveNoise(int side, int components, uint32_t seed = 1) {
    using namespace noise_detail;
    std::vector<Component> comps;
    for (int c = 0; c < components; ++c) {
        // In colour, luma is sampled 2x2 and chroma 1x1, so chroma has half the blocks each way.
        // Side 32 gives 4x4 luma blocks and 2x2 blocks per chroma component.
        const int sampling = components == 3 && c == 0 ? 2 : 1;
        const int blocks = side / 8 / (components == 3 && c > 0 ? 2 : 1);
        comps.push_back({sampling, sampling, blocks, blocks, std::vector<int16_t>(size_t(blocks) * blocks * 64)});
    }
    // The generator is seeded, so equal arguments always give the same bytes.
    std::mt19937 random(seed);
    for (Component& c : comps)
        for (size_t i = 0; i < c.coefficients.size(); ++i) {
            // Index 0 of each 64 is the DC term. DC lies in -512..512 and AC in -48..48.
            const int range = i % 64 == 0 ? 512 : 48;  // noise: every frequency busy
            c.coefficients[i] = int16_t(int(random() % (2 * range + 1)) - range);
        }

    // DC scans cover band 0..0 and may interleave components; each AC scan names one component.
    // Each band's first pass uses high 0 with low 1 or 2. Each refinement sets high to the
    // previous low and lowers low by one, down to 0.
    const std::vector<Scan> script =
        components == 3
            ? std::vector<Scan>{{{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2},  {{2}, 1, 63, 0, 1}, {{1}, 1, 63, 0, 1},
                                {{0}, 6, 63, 0, 2},      {{0}, 1, 63, 2, 1}, {{0, 1, 2}, 0, 0, 1, 0},
                                {{2}, 1, 63, 1, 0},      {{1}, 1, 63, 1, 0}, {{0}, 1, 63, 1, 0}}
            : std::vector<Scan>{{{0}, 0, 0, 0, 1},  {{0}, 1, 5, 0, 2}, {{0}, 6, 63, 0, 2},
                                {{0}, 1, 63, 2, 1}, {{0}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}};

    std::vector<uint8_t> out = {0xFF, 0xD8};
    // Table 0 with 8-bit entries, all ones, so the coded coefficients are the dequantised values
    // unchanged.
    std::vector<uint8_t> quant = {0x00};
    quant.insert(quant.end(), 64, 1);
    segment(out, 0xDB, quant);
    // Precision 8, then height and width (both side, big-endian), then the component count. Each
    // component adds its id c+1, h<<4|v and quantisation table 0. 0xC2 marks the frame as
    // progressive.
    std::vector<uint8_t> frame = {8, uint8_t(side >> 8), uint8_t(side), uint8_t(side >> 8), uint8_t(side),
                                  uint8_t(components)};
    for (int c = 0; c < components; ++c)
        frame.insert(frame.end(), {uint8_t(c + 1), uint8_t(comps[c].h << 4 | comps[c].v), 0});
    segment(out, 0xC2, frame);
    // Both tables go in one DHT segment, and each entry carries its own class and id byte.
    std::vector<uint8_t> tables = dcTable().segment;
    tables.insert(tables.end(), acTable().segment.begin(), acTable().segment.end());
    segment(out, 0xC4, tables);

    // Blocks per MCU side: 2 for colour, whose luma is 2x2, and 1 for grey.
    const int mcuBlocks = comps[0].h;
    for (const Scan& s : script) {
        std::vector<uint8_t> header = {uint8_t(s.components.size())};
        // Each component id is followed by selector 0x00, so every component uses DC table 0 and
        // AC table 0.
        for (const int c : s.components) header.insert(header.end(), {uint8_t(c + 1), 0x00});
        header.insert(header.end(), {uint8_t(s.first), uint8_t(s.last), uint8_t(s.high << 4 | s.low)});
        segment(out, 0xDA, header);
        BitWriter w{out};
        if (s.first == 0) {
            dcScan(w, comps, s, comps[0].blocksWide / mcuBlocks, comps[0].blocksHigh / mcuBlocks);
        } else {
            // AC scans are not interleaved. The one component's blocks go in raster order over its
            // whole grid, which has no partial MCUs because side is a multiple of 16.
            Component& c = comps[size_t(s.components[0])];
            for (int y = 0; y < c.blocksHigh; ++y)
                for (int x = 0; x < c.blocksWide; ++x)
                    (s.high == 0 ? acFirst : acRefinement)(w, c.block(x, y), s);
        }
        w.flush();
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace zvbench
