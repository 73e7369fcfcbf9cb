/*
 * Serialises a layer's settings into the request JSON and reads the explorer's reply back,
 * clamping every chosen index and value into range. It also derives frame heights and byte values.
 * Reading is lenient about form: booleans count as numbers, and fractional indices are truncated
 * before clamping.
 */
#include "session_files.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

json paramsJson(const zve::LayerParams& p) {
    // Floats are widened so that the file carries exactly the value the layer uses.
    auto d = [](float v) { return static_cast<double>(v); };
    return json{{"blend", p.blend},
                {"fit", p.fit},
                {"opacity", d(p.opacity)},
                {"protectShadows", d(p.protectShadows)},
                {"protectHighlights", d(p.protectHighlights)},
                {"softness", d(p.softness)},
                {"invert", p.invert},
                {"blackPoint", d(p.blackPoint)},
                {"whitePoint", d(p.whitePoint)},
                {"gamma", d(p.gamma)},
                {"contrast", d(p.contrast)},
                {"saturation", d(p.saturation)},
                {"tint", json::array({d(p.tintR), d(p.tintG), d(p.tintB)})},
                {"tintAmount", d(p.tintAmount)},
                {"posX", d(p.posX)},
                {"posY", d(p.posY)},
                {"scale", d(p.scale)},
                {"rotation", d(p.rotation)},
                {"flipH", p.flipH},
                {"flipV", p.flipV},
                {"tile", p.tile}};
}

// A JSON number or boolean; anything else throws the library's own type error.
double number(const json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    return v.get<double>();
}

// Truncates toward zero, then clamps: 2.9 gives 2, -0.5 gives 0, and 40 with hi 12 gives 12.
int wholeClamped(const json& v, int lo, int hi) {
    return static_cast<int>(std::clamp(std::trunc(number(v)), double(lo), double(hi)));
}

}  // namespace

std::string requestJson(const SessionRequest& r) {
    json missing = json::array();
    for (const auto& [id, quality] : r.missing) missing.push_back(json::array({id, quality}));
    json doc = {{"mode", "choose"},
                {"hwnd", r.hwnd},
                {"missing", std::move(missing)},
                {"layer", r.layer},
                {"current", r.current},
                {"quality", r.quality},
                {"params", paramsJson(r.params)}};
    // frameW and frameH are written only for a positive width.
    if (r.frameW > 0) {
        doc["frameW"] = r.frameW;
        doc["frameH"] = r.frameH;
    }
    // Invalid UTF-8 in an id is replaced instead of making dump throw.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

int frameHeight(int64_t sourceW, int64_t sourceH) {
    // The height scaled to kFrameWidth, rounded half up, then held between 1 and kFrameMaxHeight.
    // For example, a 1920 by 1080 source gives 0.5625 times kFrameWidth.
    const double h = std::trunc(double(sourceH) * double(kFrameWidth) / double(sourceW) + 0.5);
    return static_cast<int>(std::clamp(h, 1.0, double(kFrameMaxHeight)));
}

uint8_t frameByte(float v) {
    // NaN fails v > 0 and maps to 0. Other values are clamped to 0..1 and rounded to nearest, so
    // 0.5 gives 128.
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

ExplorerChoice readChoice(const std::string& text) {
    ExplorerChoice c;
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object()) return c;
    try {
        c.id = doc.at("id").get<std::string>();
        // Any nonzero whole part picks 4K (1), so 0.7 reads as 1080p.
        c.quality = std::trunc(number(doc.at("quality"))) != 0.0 ? 1 : 0;
        // 0 to 12 and 0 to 2 are the declared blend and fit option ranges.
        c.blend = wholeClamped(doc.at("blend"), 0, 12);
        c.fit = wholeClamped(doc.at("fit"), 0, 2);
    } catch (const json::exception& e) {
        c.status = ExplorerChoice::Bad;
        c.error = e.what();
        return c;
    }
    c.status = ExplorerChoice::Ok;
    const auto it = doc.find("opacity");
    // Opacity is optional; without it the reply is Ok and hasOpacity is left untouched.
    if (it == doc.end()) return c;
    try {
        c.opacity = std::clamp(number(*it), 0.0, 100.0);
        c.hasOpacity = true;
    } catch (const json::exception& e) {
        // A bad opacity keeps the id, quality, blend and fit already read.
        c.status = ExplorerChoice::BadOpacity;
        c.error = e.what();
    }
    return c;
}
