#include "zvg/pipeline_key.h"

#include "zvg/metal_state.h"

namespace zvg {

uint32_t layerMode(const GpuLayer& layer) {
    // The kernel's blend falls back to the frame for any mode it does not know.
    const uint32_t blend = layer.blend >= 0 && layer.blend <= 12 ? static_cast<uint32_t>(layer.blend) : 15u;
    // The same tests the kernel made on the record's values, NaN included.
    return blend | uint32_t{layer.tile != 0} << 4 | uint32_t{layer.useLut != 0} << 5 |
           uint32_t{layer.saturation != 1.0f} << 6 | uint32_t{layer.tintAmount > 0.0f} << 7 |
           uint32_t{layer.protectShadows > 0.0f} << 8 | uint32_t{layer.protectHighlights > 0.0f} << 9;
}

std::string specialisedSource(const std::string& source, const PipelineKey& key) {
    const std::vector<uint32_t>& modes = key.modes;
    std::string prefix = "#define ZV_SPAN " + std::to_string(key.span) + "\n#define ZV_COUNT " +
                         std::to_string(modes.size()) + "\n";
    for (size_t i = 0; i < kMaxGpuLayers; ++i)
        prefix += "#define ZV_MODE" + std::to_string(i) + " " + std::to_string(i < modes.size() ? modes[i] : 0u) +
                  "\n";
    return prefix + source;
}

}  // namespace zvg
