#pragma once
// Layer values a host hands over beyond the declared ranges, with the settings the plug-in must
// read them as. The reproducers made small; cases that share one path share one row.

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <testhost/host.h>
#include <zve/blend.h>
#include <zve/texture.h>

namespace zvplug {

// The settings of a fresh layer in engine units.
inline zve::LayerParams layerDefaults() {
    zve::LayerParams p;
    p.blend = 2;
    p.opacity = float(80 / 100.0);
    p.softness = float(20 / 100.0);
    p.tintR = 1.0f;
    p.tintG = 0.75f;
    p.tintB = float(0.45);
    return p;
}

// The defaults with some settings changed.
inline zve::LayerParams layerDefaultsWith(void (*edit)(zve::LayerParams&)) {
    zve::LayerParams p = layerDefaults();
    edit(p);
    return p;
}

struct HostValues {
    std::string name;
    std::vector<std::pair<std::string, zvhost::ParamValue>> values;  // layer suffix, value
    zve::LayerParams want;
    int quality = 0;  // the file the layer renders from: 0 1080p, 1 4K
};

// How a layer title ends for these settings: the blend's name and the opacity percent.
inline std::string titleTail(const zve::LayerParams& p) {
    return std::string(zve::blendName(zve::Blend(p.blend))) + " " + std::to_string(int(p.opacity * 100 + 0.5f)) + "%";
}

inline void PrintTo(const HostValues& v, std::ostream* os) { *os << v.name; }

inline std::vector<HostValues> outsideValues() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const auto with = layerDefaultsWith;
    using P = zve::LayerParams;
    return {
        {"opacityAndTintAmountHuge", {{"opacity", 1e308}, {"tintAmount", 1e308}}, with([](P& p) {
             p.opacity = 1.0f;
             p.tintAmount = 1.0f;
         })},
        {"tintBeyondFloat",
         {{"opacity", inf}, {"tintAmount", 50.0}, {"tint", zvhost::Rgb{inf, 1e308, -inf}}},
         with([](P& p) {
             p.opacity = 1.0f;
             p.tintAmount = 0.5f;
             p.tintR = 1.0f;
             p.tintG = 1.0f;
             p.tintB = 0.0f;
         })},
        {"tintNaN", {{"tintAmount", inf}, {"tint", zvhost::Rgb{nan, nan, nan}}},
         with([](P& p) { p.tintAmount = 1.0f; })},
        {"blackPointHugeWhitePointNaN", {{"blackPoint", -1e308}, {"whitePoint", nan}}, with([](P&) {})},
        {"blackPointNaN", {{"blackPoint", nan}, {"whitePoint", 40.0}}, with([](P& p) { p.whitePoint = 0.4f; })},
        {"toneAndProtection",
         {{"saturation", 1e308}, {"contrast", -inf}, {"gamma", nan}, {"protectShadows", -1e308},
          {"protectHighlights", inf}, {"softness", nan}},
         with([](P& p) {
             p.saturation = 2.0f;
             p.contrast = -1.0f;
             p.protectHighlights = 1.0f;
         })},
        {"placementBeyondFloat", {{"posX", 1e308}, {"posY", -inf}, {"scale", 1e308}, {"rotation", nan}},
         with([](P& p) {
             p.posX = 1.0f;
             p.posY = -1.0f;
             p.scale = 10.0f;
         })},
        {"placementBelowRange", {{"tile", 1}, {"scale", -inf}, {"rotation", -1e308}}, with([](P& p) {
             p.tile = true;
             p.scale = 0.01f;
             p.rotation = -3600.0f;
         })},
        {"opacityNaNTakesItsDefault", {{"opacity", nan}}, with([](P&) {})},
        {"opacityBelowZeroLeavesTheLayerOut", {{"opacity", -inf}}, with([](P& p) { p.opacity = 0.0f; })},
        {"blendAboveRange", {{"blend", 40}}, with([](P& p) { p.blend = 12; })},
        {"blendBelowRange", {{"blend", -3}}, with([](P& p) { p.blend = 0; })},
        {"fitAboveRange", {{"fit", 7}}, with([](P& p) { p.fit = 2; })},
        {"qualityAboveRangeIs4K", {{"quality", 5}}, layerDefaults(), 1},
        {"qualityBelowRangeIs1080p", {{"quality", -1}}, layerDefaults(), 0},
    };
}

}  // namespace zvplug
