#pragma once
// The process-wide cache of the 12 most recently used decoded textures.

#include <cstdint>
#include <memory>
#include <string>

#include <zve/texture.h>

// quality 0 is 1080p, anything else 4K. Empty when the texture can't be read or decoded; the
// failure is logged once per key until that key loads.
// A file that once failed is not read again until it is replaced.
std::shared_ptr<const zve::Texture> getTexture(const std::string& id, int quality);

// The cache file as it stands now was found unreadable or undecodable by getTexture. Never waits
// for a decode.
bool knownUndecodable(const std::string& id, int quality);
// How many cache files getTexture has found undecodable so far in the process.
uint64_t undecodableCount();
