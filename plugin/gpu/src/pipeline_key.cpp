#include "zvg/pipeline_key.h"

#include "zvg/kernel_source.h"

namespace zvg {

uint32_t layerMode(const GpuLayer& layer) {
    // The kernel's blend falls back to the frame for any mode it does not know.
    const uint32_t blend = layer.blend >= 0 && layer.blend <= 12 ? static_cast<uint32_t>(layer.blend) : 15u;
    return blend | uint32_t{layer.tile != 0} << 4;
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
