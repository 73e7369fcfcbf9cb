#include "api/download.h"

#include <cstring>

#include "zvc/cache.h"
#include "zvc/files.h"

namespace {

constexpr uint64_t kSlowestBytesPerSecond = 16 * 1024;

bool hexToBytes(const std::string& hex, uint8_t* out, size_t n) {
    if (hex.size() != n * 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < n; ++i) {
        const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = uint8_t(hi * 16 + lo);
    }
    return true;
}

// "ZVX1", the 32 raw digest bytes, then the texture unchanged.
bool writeCacheFile(const std::filesystem::path& path, const std::string& digestHex,
                    const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file(zvc::kHeaderSize + body.size());
    std::memcpy(file.data(), zvc::kMagic, sizeof zvc::kMagic);
    if (!hexToBytes(digestHex, file.data() + sizeof zvc::kMagic, 32)) return false;
    if (!body.empty()) std::memcpy(file.data() + zvc::kHeaderSize, body.data(), body.size());
    return zvc::writeFile(path, file.data(), file.size());
}

}  // namespace

ApiResult downloadTexture(const TextureInfo& entry, int quality, const HttpProgress& progress) {
    const TextureQuality& q = entry.qualities[quality == 0 ? 0 : 1];
    // An id that names no cache file must not reach the URL either.
    const std::filesystem::path path = zvc::texturePath(entry.id, quality);
    if (path.empty()) return {false, kDiskCode};

    const uint64_t expected = q.size > 0 ? uint64_t(q.size) : 0;
    bool stopped = false;
    uint64_t received = 0;
    const auto ask = [&](uint64_t n) {
        received = n;
        stopped = !progress(n, expected);
        return !stopped;
    };
    HttpProgress adapter;
    if (progress) adapter = [&](uint64_t n, uint64_t) { return ask(n); };
    // A slow line may take its time; a server that sends less than the slowest line would may not.
    const HttpStop late =
        stopAfter(apiDeadline() + std::chrono::seconds(int64_t(expected / kSlowestBytesPerSecond)));
    // Asking again while no data comes lets a cancel end a silent transfer too.
    const HttpStop stop = [&] { return (progress && !ask(received)) || late(); };
    const std::string url = std::string(zvc::apiBase()) + "/v1/textures/" + entry.id +
                            (quality == 0 ? "/1080" : "/4k");
    const HttpResponse r = httpRequest("GET", url, {}, {}, expected + 4096, adapter, stop);
    if (stopped) return {false, kCancelledCode};
    if (r.status != 200) return errorFrom(r);

    const std::string digest = zvc::sha256Hex(r.body.data(), r.body.size());
    if (digest != q.sha256) return {false, kBadDataCode};
    if (!writeCacheFile(path, digest, r.body)) return {false, kDiskCode};
    return {true, {}};
}
