#pragma once
// The process-wide cache of the 12 most recently used decoded textures.

#include <memory>
#include <string>

#include <zve/texture.h>

// quality 0 is 1080p, anything else 4K. Empty when the texture can't be read or decoded; the
// failure is logged once per key until that key loads.
std::shared_ptr<const zve::Texture> getTexture(const std::string& id, int quality);
