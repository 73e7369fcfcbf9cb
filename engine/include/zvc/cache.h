#pragma once
// Cached texture files: "<id>_1080.zvx" / "<id>_2160.zvx" = "ZVX1", 32-byte SHA-256, JPEG bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvc {

inline constexpr char kMagic[4] = {'Z', 'V', 'X', '1'};
inline constexpr size_t kHeaderSize = 36;
inline constexpr size_t kCacheFileCap = 64u * 1024u * 1024u;

// Empty path for an id that fails validId; quality 0 is 1080p, anything else 4K.
std::filesystem::path texturePath(const std::string& id, int quality);
std::string cachedSha(const std::string& id, int quality);
bool loadTexture(const std::string& id, int quality, std::vector<uint8_t>& out);
std::vector<std::string> listCacheIds();
// A file name of the shape writeFile gives a cache file's temporary: "<id>_1080.zvx" or
// "<id>_2160.zvx", a dot and the temporary's lower-case hex digits.
bool isCacheTemporary(const std::string& name);

}  // namespace zvc
