#include "jpeg_markers.h"

namespace zve::detail {

namespace {

// Debian's stb_image (2.27) keeps its tables and its image planes in memory it never clears, and
// decodes a scan with whatever tables it selects, defined or not; it also builds Huffman tables from
// counts it never checks to total at most 256, which writes past them. It decodes as many scans as a
// file holds, each over the whole image, however few bytes they take. The walk follows the decoder:
// junk before a marker is skipped, segments by their length, scan data up to the next marker that is
// neither stuffing nor a restart. Where the decoder would part from it, the decoder fails on its own.
struct Bytes {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t i) const { return i < size ? data[i] : 0; }  // the decoder reads 0 past the end
};

struct Frame {
    bool seen = false, progressive = false;
    size_t components = 0;
    uint8_t id[4] = {}, quantTable[4] = {};
    // What the scans so far have given each component; a progressive component's coefficients by
    // bit, the DC one lowest, once their first scan (the one that is no refinement) has come.
    bool scanned[4] = {};
    uint64_t firstScanned[4] = {};
    int scans = 0;
};

struct Walk {
    bool dc[4] = {}, ac[4] = {}, quant[4] = {};
    Frame frame;
};

// A DHT segment; false when a table's counts total more than 256 symbols.
bool defineHuffmanTables(const Bytes& b, size_t pos, long length, Walk& w) {
    while (length > 0) {
        const uint8_t classAndId = b.at(pos++);
        long n = 0;
        for (int i = 0; i < 16; ++i) n += b.at(pos++);
        if (n > 256) return false;
        const unsigned tableClass = classAndId >> 4, id = classAndId & 15u;
        if (tableClass <= 1 && id <= 3) (tableClass == 0 ? w.dc : w.ac)[id] = true;  // the decoder refuses others
        pos += static_cast<size_t>(n);
        length -= 17 + n;
    }
    return true;
}

// A DQT segment: 8-bit tables take 65 bytes, 16-bit ones 129; the decoder refuses other precisions.
void defineQuantTables(const Bytes& b, size_t pos, long length, Walk& w) {
    while (length > 0) {
        const uint8_t precisionAndId = b.at(pos);
        const unsigned id = precisionAndId & 15u;
        if (id <= 3) w.quant[id] = true;
        const long tableBytes = (precisionAndId >> 4) != 0 ? 129 : 65;
        pos += static_cast<size_t>(tableBytes);
        length -= tableBytes;
    }
}

// The first frame header; false when the decoder will refuse it itself.
bool readFrame(const Bytes& b, size_t pos, uint8_t marker, Frame& f) {
    f.seen = true;
    f.progressive = marker == 0xC2;
    f.components = b.at(pos + 7);
    if (f.components != 1 && f.components != 3 && f.components != 4) return false;
    for (size_t i = 0; i < f.components; ++i) {
        f.id[i] = b.at(pos + 8 + 3 * i);
        f.quantTable[i] = b.at(pos + 10 + 3 * i);
    }
    return true;
}

// An SOS segment: each component's selector byte holds its DC table high, its AC table low. A
// sequential scan decodes with both; a progressive one with the DC table in a first DC scan, none in a
// DC refinement and the AC table in an AC scan.
bool scanTablesDefined(const Bytes& b, size_t pos, const Walk& w) {
    const size_t components = b.at(pos + 2);
    const size_t tail = pos + 3 + 2 * components;
    const bool dcScan = b.at(tail) == 0, dcRefinement = (b.at(tail + 2) >> 4) != 0;
    const bool progressive = w.frame.progressive;
    const bool needDc = !progressive || (dcScan && !dcRefinement), needAc = !progressive || !dcScan;
    for (size_t i = 0; i < components; ++i) {
        const uint8_t selectors = b.at(pos + 4 + 2 * i);
        const unsigned dc = selectors >> 4, ac = selectors & 15u;
        if (needDc && (dc > 3 || !w.dc[dc])) return false;
        if (needAc && (ac > 3 || !w.ac[ac])) return false;
    }
    return true;
}

enum class ScanCheck { ok, damaged, decoderRefuses };

// The coefficients a progressive scan covers, by bit.
uint64_t band(unsigned first, unsigned last) {
    const uint64_t upTo = last == 63 ? ~uint64_t{0} : (uint64_t{1} << (last + 1)) - 1;
    return upTo & ~((uint64_t{1} << first) - 1);
}

// What a scan does to the frame's components. The decoder writes a sequential component's pixels in
// its one scan; a progressive block it clears only in its first DC scan, which every later scan of the
// block adds to. A coefficient's first scan decodes a code for it, the costliest work a scan asks for,
// so it comes once: a count of scans alone would have to sit below what encoders write. The decoder
// reads a component's quantisation table when it decodes or finishes it.
ScanCheck scanComponents(const Bytes& b, size_t pos, Walk& w) {
    Frame& f = w.frame;
    const size_t components = b.at(pos + 2);
    if (components < 1 || components > f.components) return ScanCheck::decoderRefuses;
    const size_t tail = pos + 3 + 2 * components;
    const unsigned first = b.at(tail), last = b.at(tail + 1);
    const bool refinement = (b.at(tail + 2) >> 4) != 0;
    if (f.progressive && (first > last || last > 63)) return ScanCheck::decoderRefuses;
    if (f.progressive && ++f.scans > kMaxProgressiveScans) return ScanCheck::damaged;
    const uint64_t coefficients = f.progressive ? band(first, last) : 0;
    bool inThisScan[4] = {};
    for (size_t i = 0; i < components; ++i) {
        const uint8_t id = b.at(pos + 3 + 2 * i);
        size_t c = 0;
        while (c < f.components && f.id[c] != id) ++c;
        if (c == f.components) return ScanCheck::decoderRefuses;
        if (f.quantTable[c] > 3) return ScanCheck::decoderRefuses;
        if (!w.quant[f.quantTable[c]]) return ScanCheck::damaged;
        if (inThisScan[c] || (!f.progressive && f.scanned[c])) return ScanCheck::damaged;
        const bool dcFirst = (f.firstScanned[c] & 1) != 0;
        if (f.progressive && (first != 0 || refinement) && !dcFirst) return ScanCheck::damaged;
        if (f.progressive && !refinement && (f.firstScanned[c] & coefficients) != 0) return ScanCheck::damaged;
        inThisScan[c] = true;
    }
    for (size_t c = 0; c < f.components; ++c) {
        if (!inThisScan[c]) continue;
        f.scanned[c] = true;
        if (!refinement) f.firstScanned[c] |= coefficients;
    }
    return ScanCheck::ok;
}

bool everyComponentScanned(const Frame& f) {
    for (size_t c = 0; c < f.components; ++c)
        if (!f.scanned[c]) return false;
    return true;
}

size_t skipScanData(const Bytes& b, size_t pos) {
    while (pos + 1 < b.size) {
        const uint8_t next = b.data[pos + 1];
        if (b.data[pos] != 0xFF) ++pos;
        else if (next == 0xFF) ++pos;
        else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) pos += 2;
        else break;
    }
    return pos;
}

// Without a start-of-image marker (fill bytes allowed) the decoder reads no further and names
// the failure itself.
bool startsWithSoi(const Bytes& b) {
    if (b.at(0) != 0xFF) return false;
    size_t pos = 0;
    while (b.at(pos) == 0xFF) ++pos;
    return b.at(pos) == 0xD8;
}

// Where the image ends; a frame some component of which no scan reached would show memory the
// decoder never wrote.
const char* imageEnd(const Frame& f) { return f.seen && !everyComponentScanned(f) ? "damaged data" : nullptr; }

}  // namespace

const char* jpegMarkersRefusal(const uint8_t* data, size_t size) {
    const Bytes b{data, size};
    if (!startsWithSoi(b)) return nullptr;
    Walk w;
    size_t pos = 0;
    while (pos < b.size) {
        while (pos < b.size && b.data[pos] != 0xFF) ++pos;
        while (pos < b.size && b.data[pos] == 0xFF) ++pos;
        if (pos >= b.size) return imageEnd(w.frame);
        const uint8_t marker = b.data[pos++];
        if (marker == 0xD9) return imageEnd(w.frame);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        const size_t length = static_cast<size_t>(b.at(pos)) << 8 | b.at(pos + 1);
        if (marker == 0xC4 && !defineHuffmanTables(b, pos + 2, static_cast<long>(length) - 2, w))
            return "bad DHT header";
        if (marker == 0xDB) defineQuantTables(b, pos + 2, static_cast<long>(length) - 2, w);
        if (marker >= 0xC0 && marker <= 0xC2) {
            // The decoder takes the first frame header and refuses a second.
            if (w.frame.seen || !readFrame(b, pos, marker, w.frame)) return nullptr;
        }
        if (marker == 0xDA) {
            if (!scanTablesDefined(b, pos, w)) return "damaged data";
            if (w.frame.seen) {
                const ScanCheck check = scanComponents(b, pos, w);
                if (check == ScanCheck::damaged) return "damaged data";
                if (check == ScanCheck::decoderRefuses) return nullptr;
            }
        }
        pos += length;
        if (marker == 0xDA) pos = skipScanData(b, pos);
    }
    return imageEnd(w.frame);
}

}  // namespace zve::detail
