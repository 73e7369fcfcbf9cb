/*
 * Reads a session folder's request.json and optional frame.rgb into a Request, and turns rendered
 * float pixels into bytes for display. Each key reader fails only on a present value of the wrong
 * type, and readRequest fails if any reader does. Absent keys keep the defaults of a fresh
 * Request. Numbers are clamped into their target range rather than rejected. A frame that doesn't
 * match its size is dropped without failing the request.
 */
#include "app/request.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "zvc/files.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Byte limits passed to zvc::readFile: 1 MiB for the JSON and 16 MiB for the frame. The largest
// frame allowed, 2048x2048x3, is 12,582,912 bytes, which fits under that cap.
constexpr size_t kRequestCap = 1048576;
constexpr size_t kFrameCap = 16777216;
constexpr int32_t kMaxFrameSide = 2048;

// Typed readers: a value of the wrong type fails, numbers accept true/false as 1/0.
bool asInt(const json& v, int64_t& out) {
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_unsigned()) {
        // Values above INT64_MAX saturate there.
        out = static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), INT64_MAX));
    } else if (v.is_number_integer()) {
        out = v.get<int64_t>();
    } else if (v.is_number_float()) {
        // Clamped first: a float outside int64 has no defined conversion.
        double d = std::clamp(std::trunc(v.get<double>()), -9.2e18, 9.2e18);
        // For example, 3.9 becomes 3 and -1e30 becomes -9.2e18.
        out = static_cast<int64_t>(d);
    } else {
        return false;
    }
    return true;
}

bool asFloat(const json& v, float& out) {
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1.0f : 0.0f;
        return true;
    }
    if (!v.is_number()) return false;
    // Doubles beyond float range clamp to plus or minus FLT_MAX instead of becoming infinity.
    out = static_cast<float>(std::clamp(v.get<double>(), -double(FLT_MAX), double(FLT_MAX)));
    return true;
}

// Key readers: an absent key keeps the value already in `out`.
bool readInt(const json& obj, const char* key, int64_t& out) {
    auto it = obj.find(key);
    return it == obj.end() || asInt(*it, out);
}

bool readInt32(const json& obj, const char* key, int32_t& out) {
    // Starts from out, so an absent key leaves it as it was.
    int64_t v = out;
    if (!readInt(obj, key, v)) return false;
    // For example, 5e9 becomes INT32_MAX.
    out = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return true;
}

bool readFloat(const json& obj, const char* key, float& out) {
    auto it = obj.find(key);
    return it == obj.end() || asFloat(*it, out);
}

bool readBool(const json& obj, const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    // Stricter than asInt: a number is not accepted as a bool.
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool readString(const json& obj, const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// missing is a list of [id, flag] pairs, and an absent or null key is accepted. An object is
// accepted too, and its values are walked.
bool readMissing(const json& doc, std::vector<std::pair<std::string, int32_t>>& out) {
    auto it = doc.find("missing");
    if (it == doc.end() || it->is_null()) return true;
    if (!it->is_array() && !it->is_object()) return false;
    for (const json& el : *it) {
        if (!el.is_array() || el.empty() || !el[0].is_string()) return false;
        const std::string& id = el[0].get_ref<const std::string&>();
        // Entries whose id fails zvc::validId are skipped before their flag is checked. Any other
        // malformed entry fails the whole request.
        if (!zvc::validId(id)) continue;
        if (el.size() < 2 || !el[1].is_number()) return false;
        // Any non-zero number becomes 1.
        out.emplace_back(id, el[1].get<double>() != 0.0 ? 1 : 0);
    }
    return true;
}

bool readTint(const json& params, zve::LayerParams& p) {
    auto it = params.find("tint");
    if (it == params.end()) return true;
    // Needs at least three elements, and extras are ignored. A non-numeric channel fails.
    if (!it->is_array() || it->size() < 3) return false;
    return asFloat((*it)[0], p.tintR) && asFloat((*it)[1], p.tintG) && asFloat((*it)[2], p.tintB);
}

bool readParams(const json& doc, zve::LayerParams& p) {
    auto it = doc.find("params");
    if (it == doc.end()) return true;
    const json& o = *it;
    if (!o.is_object()) return false;
    if (!readInt32(o, "blend", p.blend)) return false;
    p.blend = std::clamp(p.blend, 0, 12);
    if (!readInt32(o, "fit", p.fit)) return false;
    p.fit = std::clamp(p.fit, 0, 2);
    // The chain stops at the first bad key, so fields after it keep their earlier values and the
    // request fails.
    return readFloat(o, "opacity", p.opacity) && readFloat(o, "protectShadows", p.protectShadows) &&
           readFloat(o, "protectHighlights", p.protectHighlights) &&
           readFloat(o, "softness", p.softness) && readBool(o, "invert", p.invert) &&
           readFloat(o, "blackPoint", p.blackPoint) && readFloat(o, "whitePoint", p.whitePoint) &&
           readFloat(o, "gamma", p.gamma) && readFloat(o, "contrast", p.contrast) &&
           readFloat(o, "saturation", p.saturation) && readFloat(o, "tintAmount", p.tintAmount) &&
           readTint(o, p) && readFloat(o, "posX", p.posX) && readFloat(o, "posY", p.posY) &&
           readFloat(o, "scale", p.scale) && readFloat(o, "rotation", p.rotation) &&
           readBool(o, "flipH", p.flipH) && readBool(o, "flipV", p.flipV) &&
           readBool(o, "tile", p.tile);
}

// The frame is optional: anything that doesn't match its announced size leaves no frame.
void readFrame(const fs::path& dir, Request& out) {
    const int32_t w = out.frameW, h = out.frameH;
    // Zeroed first, so every early return leaves no frame. The sizes are restored only after the
    // pixels convert.
    out.frameW = out.frameH = 0;
    if (w < 1 || w > kMaxFrameSide || h < 1 || h > kMaxFrameSide) return;
    std::vector<uint8_t> rgb;
    const size_t n = size_t(w) * size_t(h);
    // A 640x360 frame must be exactly 691,200 bytes.
    if (!zvc::readFile(dir / "frame.rgb", rgb, kFrameCap) || rgb.size() != n * 3) return;
    out.frame.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        out.frame[4 * i + 0] = rgb[3 * i + 0] / 255.0f;
        out.frame[4 * i + 1] = rgb[3 * i + 1] / 255.0f;
        out.frame[4 * i + 2] = rgb[3 * i + 2] / 255.0f;
        // Expanded to RGBA floats with alpha 1: W*4 floats per row, the stride updatePreview steps
        // by.
        out.frame[4 * i + 3] = 1.0f;
    }
    out.frameW = w;
    out.frameH = h;
}

uint8_t toByte(float v) {
    // Written so that NaN lands on 0.
    float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 128.
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

}  // namespace

bool readRequest(const fs::path& dir, Request& out) {
    // Several --session folders are read in turn into the one Request: nothing of an earlier
    // folder may stand in for a key the later one leaves out.
    out = Request();
    std::vector<uint8_t> bytes;
    if (!zvc::readFile(dir / "request.json", bytes, kRequestCap)) return false;
    // Bad JSON yields a discarded value instead of an exception, and that value fails the
    // is_object check. Comments in the file are not allowed.
    const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false, false);
    if (!doc.is_object()) return false;
    out.dir = zvc::utf8(dir);
    std::string mode;
    // Read as int64, then reduced to 0 or 1, so any non-zero value, true included, means 1.
    int64_t quality = 0;
    if (!readString(doc, "mode", mode) || !readInt32(doc, "layer", out.layer) ||
        !readString(doc, "current", out.current) || !readInt(doc, "quality", quality) ||
        !readInt(doc, "hwnd", out.hwnd) || !readMissing(doc, out.missing) ||
        !readParams(doc, out.params) || !readInt32(doc, "frameW", out.frameW) ||
        !readInt32(doc, "frameH", out.frameH)) {
        return false;
    }
    out.quality = quality != 0 ? 1 : 0;
    // A missing or mismatched frame never fails the request.
    readFrame(dir, out);
    return true;
}

std::vector<uint8_t> rgbaFromFloat(const std::vector<float>& px, int w, int h) {
    // Empty for non-positive sizes or a buffer shorter than w*h*4 floats.
    if (w <= 0 || h <= 0 || px.size() < size_t(w) * size_t(h) * 4) return {};
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 255);
    for (int r = 0; r < h; ++r) {
        // Rows are reversed, so output row 0 takes the last input row.
        const float* src = px.data() + size_t(h - 1 - r) * size_t(w) * 4;
        uint8_t* dst = out.data() + size_t(r) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            dst[4 * x + 0] = toByte(src[4 * x + 0]);
            dst[4 * x + 1] = toByte(src[4 * x + 1]);
            // Alpha is never copied, so every pixel keeps the 255 it was filled with.
            dst[4 * x + 2] = toByte(src[4 * x + 2]);
        }
    }
    return out;
}
