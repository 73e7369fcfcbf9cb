#pragma once
// Thumbnails from the per-user "thumbs" folder, else from the server (then saved there when they decode).

#include <cstdint>

#include "api/catalog.h"
#include "zve/texture.h"

inline constexpr uint64_t kThumbCap = 2u * 1024u * 1024u;
// Cards and the preview show thumbnails a few hundred points wide; anything over 1024 pixels on a side
// is refused before decoding.
inline constexpr zve::DecodeLimits kThumbLimits{1024, int64_t{1024} * 1024};

enum class ThumbFetch {
    None,         // no bytes could be had: worth one more try
    Undecodable,  // the server's bytes do not decode: trying again would give the same
    Decoded,
};

// Decodes the entry's thumbnail into out. A file in the folder is used and kept only when it decodes;
// one that does not is removed and counts as absent. Blocking: worker threads only.
ThumbFetch fetchThumb(const TextureInfo& entry, zve::Texture& out);
