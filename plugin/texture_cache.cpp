#include "texture_cache.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <zvc/cache.h>

#include "log.h"

namespace {

constexpr size_t kCapacity = 12;

// Keys of files that failed, each with its write time: a replaced file gets a new key and a new
// chance. A lock of its own, so that the main thread's questions never wait behind a decode.
std::mutex undecodableMutex;
std::set<std::string> undecodable;
std::atomic<uint64_t> undecodableTotal{0};

bool hasFileTime(const std::string& key) { return key.find('@') != std::string::npos; }

bool isUndecodable(const std::string& key) {
    std::lock_guard<std::mutex> lock(undecodableMutex);
    return undecodable.count(key) != 0;
}

void noteUndecodable(const std::string& key) {
    std::lock_guard<std::mutex> lock(undecodableMutex);
    if (undecodable.insert(key).second) undecodableTotal.fetch_add(1);
}

// The file's write time is part of the key, so a replaced download is decoded afresh.
std::string cacheKey(const std::string& id, int quality) {
    std::string key = id + (quality == 0 ? "_1080" : "_2160");
    const std::filesystem::path path = zvc::texturePath(id, quality);
    if (path.empty()) return key;
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return key;
    const auto sys = std::chrono::file_clock::to_sys(written);
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
    return key + "@" + std::to_string(ns);
}

bool decodeFromCache(const std::string& id, int quality, zve::Texture& out, std::string& reason) {
    std::vector<uint8_t> bytes;
    if (!zvc::loadTexture(id, quality, bytes)) {
        reason = "not in cache";
        return false;
    }
    return zve::decodeJpeg(bytes.data(), bytes.size(), out, reason);
}

}  // namespace

std::shared_ptr<const zve::Texture> getTexture(const std::string& id, int quality) {
    using Entry = std::pair<std::string, std::shared_ptr<const zve::Texture>>;
    static std::mutex m;
    static std::list<Entry> lru;
    static std::set<std::string> reported;

    const std::string key = cacheKey(id, quality);
    // Held over the read and decode too, so a texture is decoded once however many renders want it.
    std::lock_guard<std::mutex> lock(m);
    for (auto it = lru.begin(); it != lru.end(); ++it) {
        if (it->first != key) continue;
        if (it != lru.begin()) lru.splice(lru.begin(), lru, it);
        return lru.front().second;
    }

    // The same bytes would fail the same way; only an absent file is tried again on every render.
    if (isUndecodable(key)) return nullptr;

    auto texture = std::make_shared<zve::Texture>();
    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    if (!decodeFromCache(id, quality, *texture, reason)) {
        if (reported.insert(key).second) logf("texture unavailable %s: %s", key.c_str(), reason.c_str());
        if (hasFileTime(key)) noteUndecodable(key);
        return nullptr;
    }
    reported.erase(key);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    logf("texture loaded %s%s%dx%d in %.6fs", id.c_str(), quality == 0 ? " 1080p " : " 4K ", texture->width,
         texture->height, took.count());
    lru.emplace_front(key, std::move(texture));
    if (lru.size() > kCapacity) lru.pop_back();
    return lru.front().second;
}

bool knownUndecodable(const std::string& id, int quality) {
    const std::string key = cacheKey(id, quality);
    return hasFileTime(key) && isUndecodable(key);
}

uint64_t undecodableCount() { return undecodableTotal.load(); }
