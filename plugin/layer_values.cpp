/*
 * Clamps the host's raw parameter values into the declared ranges and option counts before
 * anything reads them. NaN doubles fall back to their defaults, and stray choice indices land on
 * the nearest end.
 */
#include "layer_values.h"

#include <algorithm>
#include <cmath>

namespace {

// With 2 options, index 5 reads as 1 and -3 reads as 0.
int inOptions(int index, int options) { return std::clamp(index, 0, options - 1); }

}  // namespace

double inRange(double v, double lo, double hi, double def) { return std::isnan(v) ? def : std::clamp(v, lo, hi); }

double valueAt(const Zorvel::Layer& layer, DoubleIndex d, double t) {
    const DoubleSpec& s = kDoubles[d];
    return inRange(layer.doubles()[d]->getValueAtTime(t), s.min, s.max, s.def);
}

int qualityOf(const Zorvel::Layer& layer) { return inOptions(layer.quality->getValue(), kQualityOptions); }
int qualityAt(const Zorvel::Layer& layer, double t) {
    return inOptions(layer.quality->getValueAtTime(t), kQualityOptions);
}
int blendAt(const Zorvel::Layer& layer, double t) { return inOptions(layer.blend->getValueAtTime(t), kBlendOptions); }
int fitAt(const Zorvel::Layer& layer, double t) { return inOptions(layer.fit->getValueAtTime(t), kFitOptions); }
