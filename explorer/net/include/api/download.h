#pragma once
// Fetches one texture file, checks its digest against the catalogue and stores it as a cache file.

#include "api/catalog.h"
#include "api/http.h"

// quality 0 = 1080p, 1 = 4K. progress gets (received, catalogue size) for each chunk and again at
// every check of the transfer, so a cancel needs no data to arrive; false cancels.
// Blocking: worker threads only.
ApiResult downloadTexture(const TextureInfo& entry, int quality, const HttpProgress& progress);
