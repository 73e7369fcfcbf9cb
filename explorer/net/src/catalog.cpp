/*
 * Turns the server's catalogue JSON into TextureInfo entries and failed responses into ApiResult
 * codes. parseCatalog passes each object entry that has a "qualities" object to readEntry, which
 * keeps it only when its id and both qualities are valid; a bad entry is dropped without failing
 * the list. fetchCatalog and loadSavedCatalog feed that same parser from the network or from the
 * saved copy.
 */
#include "api/catalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "zvc/files.h"

namespace {

using json = nlohmann::json;

// Upper bound on a quality's announced file size; larger entries are dropped.
constexpr int64_t kMaxTextureSize = 64 * 1024 * 1024;
// Upper bound on a quality's width and height.
constexpr int64_t kMaxSide = 32767;

// Atomic because a test may set it while worker threads read it.
std::atomic<int64_t> deadlineMs{15000};

json parseJson(const void* data, size_t n) {
    const auto* p = static_cast<const char*>(data);
    // With exceptions off, malformed text yields a discarded value, which is not an object, so
    // every caller's is_object check rejects it.
    return json::parse(p, p + n, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
}

// A missing or non-string value gives an empty string, which then fails validId or the
// 64-character digest check.
std::string str(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An unsigned value above the signed range wraps negative and so fails every range check.
int64_t num(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return 0;
    if (it->is_number_unsigned()) return static_cast<int64_t>(it->get<uint64_t>());
    if (it->is_number_integer()) return it->get<int64_t>();
    // Floats, strings and other types read as 0, which fails every ">= 1" check.
    return 0;
}

// An unknown or missing name gives -1, no fit.
int32_t fitFrom(const std::string& name) {
    if (name == "fill") return 0;
    if (name == "fit") return 1;
    if (name == "stretch") return 2;
    return -1;
}

// q is filled even when the checks fail; the caller then drops the whole entry. The checks use the
// 64-bit values, so a width of 4294967297, which truncates to 1 as int32, still fails.
bool readQuality(const json& qualities, const char* key, TextureQuality& q) {
    auto it = qualities.find(key);
    if (it == qualities.end() || !it->is_object()) return false;
    const int64_t size = num(*it, "size"), width = num(*it, "width"), height = num(*it, "height");
    q.size = size;
    q.width = int32_t(width);
    q.height = int32_t(height);
    q.sha256 = str(*it, "sha256");
    return q.sha256.size() == 64 && size >= 1 && size <= kMaxTextureSize && width >= 1 &&
           width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

bool readEntry(const json& e, const json& qualities, TextureInfo& t) {
    t.id = str(e, "id");
    t.name = str(e, "name");
    t.category = str(e, "category");
    t.blend = str(e, "blend");
    t.fit = fitFrom(str(e, "fit"));
    auto tags = e.find("tags");
    if (tags != e.end() && tags->is_array())
        for (const auto& tag : *tags)
            if (tag.is_string()) t.tags.push_back(tag.get<std::string>());
    bool valid = zvc::validId(t.id);
    // readQuality comes first in each "&&", so both qualities are read even after an invalid id;
    // valid stays true only if all three pass.
    valid = readQuality(qualities, "1080", t.qualities[0]) && valid;
    valid = readQuality(qualities, "4k", t.qualities[1]) && valid;
    return valid;
}

bool isClientCode(const std::string& code) {
    return std::find(std::begin(kClientCodes), std::end(kClientCodes), code) != std::end(kClientCodes);
}

}  // namespace

// out is cleared only once the root and its "textures" array are known good, so a false result
// leaves it untouched; an empty array returns true with out empty.
bool parseCatalog(const std::string& text, std::vector<TextureInfo>& out) {
    const json root = parseJson(text.data(), text.size());
    if (!root.is_object()) return false;
    auto textures = root.find("textures");
    if (textures == root.end() || !textures->is_array()) return false;
    out.clear();
    for (const auto& e : *textures) {
        if (!e.is_object()) continue;
        auto q = e.find("qualities");
        if (q == e.end() || !q->is_object()) continue;
        TextureInfo t;
        if (readEntry(e, *q, t)) out.push_back(std::move(t));
    }
    return true;
}

ApiResult errorFrom(const HttpResponse& response) {
    if (response.status == 0) return {false, kNetworkCode};
    const json body = parseJson(response.body.data(), response.body.size());
    if (body.is_object()) {
        std::string code = str(body, "error");
        // A server naming a client code, say {"error":"disk"} with status 500, falls through to
        // "http_500".
        if (!code.empty() && !isClientCode(code)) return {false, std::move(code)};
    }
    return {false, "http_" + std::to_string(response.status)};
}

std::chrono::milliseconds apiDeadline() { return std::chrono::milliseconds(deadlineMs.load()); }

void setApiDeadline(std::chrono::milliseconds limit) { deadlineMs.store(limit.count()); }

ApiResult fetchCatalog(std::vector<TextureInfo>& out) {
    // A server that trickles must not keep the explorer from its saved catalogue.
    const HttpResponse r = httpRequest("GET", std::string(zvc::apiBase()) + "/v1/catalog", {}, {},
                                       kCatalogCap, {}, stopAfter(apiDeadline()));
    // Redirects are not followed, so a 3xx also ends up here as an error.
    if (r.status != 200) return errorFrom(r);
    const std::string text(r.body.begin(), r.body.end());
    // An unparsable body gives bad_data and leaves out as it was.
    if (!parseCatalog(text, out)) return {false, kBadDataCode};
    // The catalogue is good without the saved copy, so a failed write is not an error.
    zvc::writeFile(zvc::catalogPath(), text.data(), text.size());
    return {true, {}};
}

bool loadSavedCatalog(std::vector<TextureInfo>& out) {
    std::vector<uint8_t> bytes;
    // The saved copy gets the same size cap as the network response.
    if (!zvc::readFile(zvc::catalogPath(), bytes, kCatalogCap)) return false;
    return parseCatalog(std::string(bytes.begin(), bytes.end()), out);
}
