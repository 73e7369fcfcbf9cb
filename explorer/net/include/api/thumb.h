#pragma once
// Thumbnail JPEG bytes from the per-user "thumbs" folder, else from the server (then saved there).

#include <cstdint>
#include <vector>

#include "api/catalog.h"

inline constexpr uint64_t kThumbCap = 2u * 1024u * 1024u;

// True with the bytes in out (possibly empty when the server sent none). Blocking: worker threads only.
bool fetchThumb(const TextureInfo& entry, std::vector<uint8_t>& out);
