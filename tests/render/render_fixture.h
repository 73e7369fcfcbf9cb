#pragma once
// Cached textures, frames and the expected composite for driving the bundle's render through the test host.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <testhost/host.h>

#include "extreme_params.h"
#include "outside_values.h"
#include "plugin_fixture.h"
#include "temp_home.h"
#include "zve/layer.h"
#include "zve/texture.h"

namespace zvrender {

inline constexpr float kUntouched = -7.25f;

// Writes ZVX1 + SHA-256 + a JPEG of noise into the cache; returns the texture as the plug-in decodes it.
zve::Texture cacheJpeg(const zvtest::TempHome& home, const std::string& id, int quality, int w, int h,
                       uint32_t seed);

// Random RGBA in -0.25 to 1.35 over the bounds, rows padded by paddingBytes.
zvhost::HostImage noiseFrame(const OfxRectI& bounds, int paddingBytes, uint32_t seed);
// Every float set to kUntouched.
zvhost::HostImage untouchedFrame(const OfxRectI& bounds, int paddingBytes = 0);

// The parameters a fresh layer renders with.
inline zve::LayerParams defaultParams() { return zvplug::layerDefaults(); }

// What the plug-in must write: out as the host gave it, with the window composited row by row.
zvhost::HostImage expectedCpu(const std::vector<std::pair<const zve::Texture*, zve::LayerParams>>& layers,
                              const zvhost::HostImage& src, zvhost::HostImage out, const OfxRectI& window);

// Loads the bundle, describes the filter context and creates an instance; layer 1 shows the texture id.
void startInstance(zvhost::Host& host);
void useTexture(zvhost::Host& host, int layer, const std::string& id);
using zvplug::Values;
// The placement as a host hands it to a layer, tiled or not.
Values hostValues(const zvtest::ExtremePlacement& e, bool tile);
// Floats of the image that are infinite or NaN.
size_t nonFinite(const zvhost::HostImage& image);

// The lines that start with prefix.
std::vector<std::string> linesStarting(const std::vector<std::string>& lines, const std::string& prefix);

}  // namespace zvrender
