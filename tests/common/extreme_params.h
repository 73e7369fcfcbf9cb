#pragma once
// Placements far outside the declared ranges, as a host that does not clamp, or a request.json,
// can hand them over. Each case sets one or two placement fields of otherwise default settings.

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

#include "zve/texture.h"

namespace zvtest {

struct ExtremePlacement {
    std::string name;
    float zve::LayerParams::*field;
    float value;
    float zve::LayerParams::*other = nullptr;  // set to -value when given
};

inline std::vector<ExtremePlacement> extremePlacements() {
    using P = zve::LayerParams;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float value;
    } values[] = {{"3e38", 3e38f},   {"-3e38", -3e38f}, {"1e20", 1e20f}, {"-1e20", -1e20f},
                  {"max", FLT_MAX},  {"inf", inf},      {"-inf", -inf},  {"nan", nan},
                  {"1e-30", 1e-30f}, {"1e9", 1e9f}};
    const struct {
        const char* name;
        float P::*field;
    } fields[] = {{"posX", &P::posX}, {"posY", &P::posY}, {"scale", &P::scale}, {"rotation", &P::rotation}};
    std::vector<ExtremePlacement> all;
    for (const auto& f : fields)
        for (const auto& v : values) all.push_back({std::string(f.name) + " " + v.name, f.field, v.value});
    all.push_back({"posX 3e38, posY -3e38", &P::posX, 3e38f, &P::posY});
    all.push_back({"posX 1e20, posY -1e20", &P::posX, 1e20f, &P::posY});
    return all;
}

inline void apply(const ExtremePlacement& e, zve::LayerParams& p) {
    p.*e.field = e.value;
    if (e.other) p.*e.other = -e.value;
}

}  // namespace zvtest
