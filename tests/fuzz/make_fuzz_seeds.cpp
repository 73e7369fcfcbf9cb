// Writes the seed corpora (committed under corpus/); run again only to change them.
// Usage: make_fuzz_seeds <corpus folder>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crafted_jpeg.h"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The string's characters without a terminating NUL, so JSON seeds hold no NUL byte of their own.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Creates the parent folders, then writes through a temporary stream that closes as soon as the
// write returns.
void save(const fs::path& p, const Bytes& b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// stb write callback: appends each chunk of size bytes to the Bytes passed as context.
void appendTo(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A small gradient; stb writes 4:2:0 below quality 91 and 4:4:4 above.
Bytes jpeg(int w, int h, int channels, int quality) {
    Bytes px(size_t(w) * h * channels);
    // Bytes follow i * 37 modulo 256 (0, 37, 74, ...), so neighbouring samples differ and the
    // encoder has detail to code.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37 % 256);
    Bytes out;
    stbi_write_jpg_to_func(appendTo, &out, w, h, channels, px.data(), quality);
    return out;
}

// The first Huffman table's counts made to total more than the 256 codes a table holds.
Bytes overfullHuffman(Bytes b) {
    // Looks for the first FF C4 marker, a JPEG Huffman table segment. Two length bytes and one
    // class/id byte follow it, so the 16 code-length counts sit at i + 5 to i + 20; the bound
    // keeps i + 20 inside b.
    for (size_t i = 0; i + 21 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC4) {
            // Sixteen counts of 0x20 total 16 × 32 = 512 codes. Without a marker b comes back
            // unchanged.
            for (size_t k = 0; k < 16; ++k) b[i + 5 + k] = 0x20;
            break;
        }
    return b;
}

// kMagic, then the payload's SHA-256 as raw bytes (its 64 hex characters read back two at a time),
// then the payload.
Bytes cacheFile(const Bytes& payload) {
    Bytes out(zvc::kMagic, zvc::kMagic + sizeof zvc::kMagic);
    const std::string sha = zvc::sha256Hex(payload.data(), payload.size());
    for (size_t i = 0; i < sha.size(); i += 2) out.push_back(uint8_t(std::stoi(sha.substr(i, 2), nullptr, 16)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// One request_fuzz input: the JSON, a single NUL, then the frame bytes, split again at that first
// NUL.
Bytes requestInput(const std::string& json, const Bytes& frame) {
    Bytes out = text(json);
    out.push_back(0);
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// Two well-formed entries; the second sits on the limits catalog_fuzz checks: size 1 and 67108864,
// sides 32767.
const char* kCatalog = R"({"textures":[
{"id":"grain_01","name":"Fine grain","category":"grain","blend":"overlay","fit":"fill","tags":["film","35mm"],
 "qualities":{"1080":{"width":1920,"height":1080,"size":412345,"sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
              "4k":{"width":3840,"height":2160,"size":1645678,"sha256":"fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210"}}},
{"id":"paper_02","name":"Paper","qualities":{"1080":{"width":1920,"height":1080,"size":1,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
 "4k":{"width":32767,"height":32767,"size":67108864,"sha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}}}]})";

// Non-object entries, wrong-typed fields and values just past those limits: fit 3, width as the
// largest 64-bit unsigned, height -1, width 32768 and size 67108865.
const char* kCatalogOddEntries = R"({"textures":[7,null,{"id":"_bad"},{"id":"Caps","qualities":[]},
{"id":"wrap_01","tags":[1,"x",{}],"fit":3,"qualities":{"1080":{"width":18446744073709551615,"height":-1,"size":1e3,"sha256":"short"},"4k":{}}},
{"id":"big_02","qualities":{"1080":{"width":32768,"height":1,"size":67108865,"sha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc"},"4k":null}}]})";

const char* kRequest = R"({"current":"grain_01","frameH":2,"frameW":4,"hwnd":140234,"layer":3,"missing":[["dust_02",1],["Bad",0]],"mode":"choose","params":{"blackPoint":0.0,"blend":2,"contrast":0.1,"fit":1,"flipH":false,"flipV":true,"gamma":1.2,"invert":false,"opacity":0.8,"posX":0.0,"posY":0.0,"protectHighlights":0.0,"protectShadows":0.25,"rotation":90.0,"saturation":1.0,"scale":1.0,"softness":0.2,"tile":true,"tint":[1.0,0.5,0.25],"tintAmount":0.0,"whitePoint":1.0},"quality":1})";

// Numbers beyond any range and fields of the wrong type, such as missing given as an object.
const char* kRequestOdd = R"({"frameW":1e300,"frameH":-1e300,"hwnd":18446744073709551615,"layer":true,"quality":-0.5,"missing":{"a":["grain_01",2.5]},"params":{"blend":-99,"fit":1e40,"opacity":1e308,"tint":[false,1,2,3]}})";

}  // namespace

int main(int argc, char** argv) {
    // Exits 2 with a usage line unless exactly one folder is given; every seed goes beneath it
    // under jpeg/, catalog/, request/, result/ and cache/.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    // An 8 by 8 colour JPEG at quality 75, also the base of the truncated, overfull Huffman and
    // cache seeds.
    const Bytes tiny = jpeg(8, 8, 3, 75);

    save(root / "jpeg/tiny_rgb.jpg", tiny);
    save(root / "jpeg/grey.jpg", jpeg(16, 8, 1, 75));
    // Sides that fill no whole 8 by 8 block, coded 4:4:4 since quality 95 is above 91.
    save(root / "jpeg/odd_size_444.jpg", jpeg(5, 3, 3, 95));
    // The first half of tiny; long converts the size for iterator arithmetic.
    save(root / "jpeg/truncated.jpg", Bytes(tiny.begin(), tiny.begin() + long(tiny.size() / 2)));
    save(root / "jpeg/overfull_huffman.jpg", overfullHuffman(tiny));
    save(root / "jpeg/not_jpeg", text("GIF89a"));
    save(root / "jpeg/bomb_16000x16000.jpg", zvtest::jpegDeclaring(16000, 16000));
    save(root / "jpeg/bomb_8192x8192.jpg", zvtest::jpegDeclaring(8192, 8192));
    using zvtest::CraftedJpeg;
    // A greyscale 16 by 16 frame with quantisation tables and the given start-of-frame marker:
    // 0xC0 baseline, 0xC2 progressive.
    const auto grey = [](uint8_t sof) { return CraftedJpeg().quant().frame(16, 16, sof); };
    save(root / "jpeg/progressive.jpg",
         grey(0xC2).table(0x00).scan(0x00, 0, 0).scan(0x00, 0, 0, 0x10).table(0x10).scan(0x00, 1, 63).end());
    save(root / "jpeg/undefined_ac_table.jpg", grey(0xC0).table(0x00).scan(0x00).end());
    save(root / "jpeg/ac_table_defined_as_dc.jpg", grey(0xC0).table(0x00).table(0x01).scan(0x01).end());
    save(root / "jpeg/progressive_ac_table_after_its_scan.jpg",
         grey(0xC2).table(0x00).scan(0x00, 0, 0).scan(0x00, 1, 63).table(0x10).end());
    // Appends table(0x00) then table(0x10) to j, which the lambda takes by value.
    const auto withTables = [](CraftedJpeg j) { return j.table(0x00).table(0x10); };
    // The only crafted seed built without quant().
    save(root / "jpeg/quant_table_never_defined.jpg", withTables(CraftedJpeg().frame(16, 16)).scan(0x00).end());
    save(root / "jpeg/no_scan.jpg", withTables(grey(0xC0)).end());
    save(root / "jpeg/component_never_scanned.jpg",
         withTables(CraftedJpeg().quant().frame(16, 16, 0xC0, {0, 0, 0})).scanOf({1, 2}).end());
    save(root / "jpeg/progressive_without_dc_scan.jpg", withTables(grey(0xC2)).scan(0x00, 1, 63).end());
    save(root / "jpeg/restart_markers_missing.jpg",
         withTables(CraftedJpeg().quant().frame(64, 64).restartInterval(1)).scan(0x00).end());
    // Each repeat makes the decoder walk a 4096x4096 image again.
    CraftedJpeg sequential = withTables(CraftedJpeg().quant().frame(4096, 4096));
    // firstScans opens with scan(0x00, 0, 0); refinements copies that and adds scan(0x00, 1, 63,
    // 0x01). Each of the 300 passes then appends one more scan to all three.
    CraftedJpeg firstScans = withTables(CraftedJpeg().quant().frame(4096, 4096, 0xC2)).scan(0x00, 0, 0);
    CraftedJpeg refinements = firstScans;
    refinements.scan(0x00, 1, 63, 0x01);
    for (int i = 0; i < 300; ++i) {
        sequential.scan(0x00);
        firstScans.scan(0x00, 1, 63);
        refinements.scan(0x00, 1, 63, 0x10);
    }
    save(root / "jpeg/sequential_scan_repeated.jpg", sequential.end());
    save(root / "jpeg/progressive_first_scan_repeated.jpg", firstScans.end());
    save(root / "jpeg/progressive_scans_beyond_bound.jpg", refinements.end());

    // The two catalogues above, an array at top level, textures as an object, and kCatalog cut to
    // its first 200 characters.
    save(root / "catalog/valid.json", text(kCatalog));
    save(root / "catalog/odd_entries.json", text(kCatalogOddEntries));
    save(root / "catalog/not_object.json", text("[{\"textures\":[]}]"));
    save(root / "catalog/textures_not_array.json", text("{\"textures\":{\"id\":\"grain_01\"}}"));
    save(root / "catalog/truncated.json", text(std::string(kCatalog).substr(0, 200)));

    // 24 bytes of i * 11 for i from 0 to 23, so 0 to 253.
    Bytes frame(4 * 2 * 3);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 11);
    save(root / "request/valid_with_frame", requestInput(kRequest, frame));
    // JSON alone with no NUL, for which request_fuzz removes frame.rgb.
    save(root / "request/no_frame", text(R"({"mode":"choose","layer":1,"current":"","quality":0})"));
    // Only the first 10 of the 24 frame bytes.
    save(root / "request/short_frame", requestInput(kRequest, Bytes(frame.begin(), frame.begin() + 10)));
    save(root / "request/odd_values", requestInput(kRequestOdd, frame));
    save(root / "request/wrong_type", text(R"({"layer":"one","params":{"invert":1}})"));

    // Two well-formed results, opacity as a string, numbers past every range, no id, and a bare
    // number.
    save(root / "result/valid.json", text(R"({"blend":2,"fit":0,"id":"grain_01","opacity":80.0,"quality":1})"));
    save(root / "result/no_opacity.json", text(R"({"blend":0,"fit":2,"id":"dust_02","quality":0})"));
    save(root / "result/bad_opacity.json", text(R"({"blend":1,"fit":1,"id":"a1","quality":0,"opacity":"80"})"));
    save(root / "result/out_of_range.json",
         text(R"({"blend":1e300,"fit":-1e300,"id":"a1","quality":true,"opacity":-5})"));
    save(root / "result/missing_id.json", text(R"({"blend":1,"fit":1,"quality":0})"));
    save(root / "result/not_object.json", text("42"));

    // tiny framed, a header with an empty payload, seven bytes of text, and tiny framed with its
    // fourth byte replaced.
    save(root / "cache/valid.zvx", cacheFile(tiny));
    save(root / "cache/header_only.zvx", cacheFile({}));
    save(root / "cache/short.zvx", text("ZVX1abc"));
    save(root / "cache/bad_magic.zvx", [&] { Bytes b = cacheFile(tiny); b[3] = '2'; return b; }());
    return 0;
}
