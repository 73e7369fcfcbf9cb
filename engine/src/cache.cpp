/*
 * Maps texture ids to cache files and back. texturePath builds a file's name from a checked id and
 * a quality. cachedSha reads only the header and returns the stored digest as hex. loadTexture
 * reads the whole file, up to kCacheFileCap, and strips the header. listCacheIds and
 * isCacheTemporary recover an id from a file name through idOfCacheFile, so only names carrying a
 * valid id count.
 */
#include "zvc/cache.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "hex.h"
#include "zvc/files.h"

namespace fs = std::filesystem;

namespace zvc {

namespace {

constexpr const char* kSuffixes[] = {"_1080.zvx", "_2160.zvx"};

bool hasMagic(const uint8_t* header) { return std::memcmp(header, kMagic, sizeof kMagic) == 0; }

// The id that a cache file's name carries; empty when the name is not a cache file's.
std::string idOfCacheFile(const std::string& name) {
    for (const std::string suffix : kSuffixes) {
        // At least one character must precede the suffix. Both suffixes are tried, so the 1080 and
        // 2160 files of one id give the same id.
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        std::string id = name.substr(0, name.size() - suffix.size());
        if (validId(id)) return id;
    }
    return {};
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

fs::path texturePath(const std::string& id, int quality) {
    if (!validId(id)) return {};
    return cacheDir() / (id + (quality == 0 ? kSuffixes[0] : kSuffixes[1]));
}

std::string cachedSha(const std::string& id, int quality) {
    const fs::path p = texturePath(id, quality);
    if (p.empty()) return {};
    uint8_t header[kHeaderSize];
    if (!readHead(p, header, kHeaderSize) || !hasMagic(header)) return {};
    // The 32 digest bytes that follow the magic, as lower-case hex.
    return detail::hexLower(header + sizeof kMagic, kHeaderSize - sizeof kMagic);
}

bool loadTexture(const std::string& id, int quality, std::vector<uint8_t>& out) {
    const fs::path p = texturePath(id, quality);
    if (p.empty() || !readFile(p, out, kCacheFileCap)) return false;
    // A file shorter than the header, or without the magic, counts as not cached.
    if (out.size() < kHeaderSize || !hasMagic(out.data())) return false;
    out.erase(out.begin(), out.begin() + kHeaderSize);
    return true;
}

std::vector<std::string> listCacheIds() {
    // A set, so an id cached at both qualities appears once and the result comes out sorted.
    std::set<std::string> ids;
    std::error_code ec;
    fs::directory_iterator it(cacheDir(), ec);
    // A folder that cannot be opened, or an error partway through, yields the ids gathered so far,
    // possibly none.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string id = idOfCacheFile(utf8(it->path().filename()));
        if (!id.empty()) ids.insert(std::move(id));
    }
    return {ids.begin(), ids.end()};
}

bool isCacheTemporary(const std::string& name) {
    constexpr size_t tail = 1 + kTempTagDigits;
    // Example "<id>_2160.zvx.0f3e9a1b": the ninth character from the end must be the dot and the
    // last eight lower-case hex digits, and what precedes them must be a cache file's name.
    if (name.size() <= tail || name[name.size() - tail] != '.') return false;
    if (!std::all_of(name.end() - kTempTagDigits, name.end(), isLowerHex)) return false;
    return !idOfCacheFile(name.substr(0, name.size() - tail)).empty();
}

}  // namespace zvc
