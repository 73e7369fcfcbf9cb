#pragma once
// Placements far outside the declared ranges, as a host that does not clamp, or a request.json,
// can hand them over. Each case sets one or two placement fields of otherwise default settings.

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "zve/texture.h"

namespace zvtest {

struct ExtremePlacement {
    std::string name;
    float zve::LayerParams::*field;
    float value;
    float zve::LayerParams::*other = nullptr;  // set to -value when given
    bool placeable = true;                     // the map is defined: a tiled layer covers the frame
    bool offFrame = false;                     // an untiled layer leaves any frame alone
    // The same placement as a host hands it over: suffix and value in the parameter's own unit
    // (percent, degrees).
    std::vector<std::pair<std::string, double>> host;
};

inline std::vector<ExtremePlacement> extremePlacements() {
    using P = zve::LayerParams;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float value;
        bool far;  // as a position, beyond any frame
    } values[] = {{"3e38", 3e38f, true},   {"-3e38", -3e38f, true}, {"1e20", 1e20f, true}, {"-1e20", -1e20f, true},
                  {"max", FLT_MAX, true},  {"inf", inf, true},      {"-inf", -inf, true},  {"nan", nan, true},
                  {"1e-30", 1e-30f, false}, {"1e9", 1e9f, true}};
    const struct {
        const char* name;
        float P::*field;
        double hostUnit;
        bool position;
    } fields[] = {{"posX", &P::posX, 100, true},
                  {"posY", &P::posY, 100, true},
                  {"scale", &P::scale, 100, false},
                  {"rotation", &P::rotation, 1, false}};
    std::vector<ExtremePlacement> all;
    for (const auto& f : fields) {
        for (const auto& v : values) {
            const bool placeable = f.field != &P::rotation || std::isfinite(v.value);
            all.push_back({std::string(f.name) + " " + v.name, f.field, v.value, nullptr, placeable,
                           !placeable || (f.position && v.far), {{f.name, double(v.value) * f.hostUnit}}});
        }
    }
    for (const float v : {3e38f, 1e20f}) {
        const std::string text = v == 3e38f ? "3e38" : "1e20";
        all.push_back({"posX " + text + ", posY -" + text, &P::posX, v, &P::posY, true, true,
                       {{"posX", double(v) * 100}, {"posY", -double(v) * 100}}});
    }
    return all;
}

inline void apply(const ExtremePlacement& e, zve::LayerParams& p) {
    p.*e.field = e.value;
    if (e.other) p.*e.other = -e.value;
}

}  // namespace zvtest
