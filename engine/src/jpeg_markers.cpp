#include "jpeg_markers.h"

namespace zve::detail {

namespace {

// Debian's stb_image (2.27) keeps its tables in uninitialised memory and decodes a scan with whatever
// tables it selects, defined or not; it also builds Huffman tables from counts it never checks to
// total at most 256, which writes past them. The walk follows the decoder: junk before a marker is
// skipped, segments by their length, scan data up to the next marker that is neither stuffing nor a
// restart. Where the decoder would part from it, the decoder fails on its own.
struct Bytes {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t i) const { return i < size ? data[i] : 0; }  // the decoder reads 0 past the end
};

struct Tables {
    bool dc[4] = {}, ac[4] = {};
    bool progressive = false;
};

// A DHT segment; false when a table's counts total more than 256 symbols.
bool defineHuffmanTables(const Bytes& b, size_t pos, long length, Tables& t) {
    while (length > 0) {
        const uint8_t classAndId = b.at(pos++);
        long n = 0;
        for (int i = 0; i < 16; ++i) n += b.at(pos++);
        if (n > 256) return false;
        const unsigned tableClass = classAndId >> 4, id = classAndId & 15u;
        if (tableClass <= 1 && id <= 3) (tableClass == 0 ? t.dc : t.ac)[id] = true;  // the decoder refuses others
        pos += static_cast<size_t>(n);
        length -= 17 + n;
    }
    return true;
}

// An SOS segment: each component's selector byte holds its DC table high, its AC table low. A
// sequential scan decodes with both; a progressive one with the DC table in a first DC scan, none in a
// DC refinement and the AC table in an AC scan.
bool scanTablesDefined(const Bytes& b, size_t pos, const Tables& t) {
    const size_t components = b.at(pos + 2);
    const size_t tail = pos + 3 + 2 * components;
    const bool dcScan = b.at(tail) == 0, dcRefinement = (b.at(tail + 2) >> 4) != 0;
    const bool needDc = !t.progressive || (dcScan && !dcRefinement), needAc = !t.progressive || !dcScan;
    for (size_t i = 0; i < components; ++i) {
        const uint8_t selectors = b.at(pos + 4 + 2 * i);
        const unsigned dc = selectors >> 4, ac = selectors & 15u;
        if (needDc && (dc > 3 || !t.dc[dc])) return false;
        if (needAc && (ac > 3 || !t.ac[ac])) return false;
    }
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

}  // namespace

const char* jpegTablesRefusal(const uint8_t* data, size_t size) {
    const Bytes b{data, size};
    if (!startsWithSoi(b)) return nullptr;
    Tables tables;
    size_t pos = 0;
    while (pos < b.size) {
        while (pos < b.size && b.data[pos] != 0xFF) ++pos;
        while (pos < b.size && b.data[pos] == 0xFF) ++pos;
        if (pos >= b.size) return nullptr;
        const uint8_t marker = b.data[pos++];
        if (marker == 0xD9) return nullptr;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        const size_t length = static_cast<size_t>(b.at(pos)) << 8 | b.at(pos + 1);
        if (marker == 0xC4 && !defineHuffmanTables(b, pos + 2, static_cast<long>(length) - 2, tables))
            return "bad DHT header";
        if (marker >= 0xC0 && marker <= 0xC2) tables.progressive = marker == 0xC2;
        if (marker == 0xDA && !scanTablesDefined(b, pos, tables)) return "damaged data";
        pos += length;
        if (marker == 0xDA) pos = skipScanData(b, pos);
    }
    return nullptr;
}

}  // namespace zve::detail
