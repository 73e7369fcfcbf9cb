#pragma once
// The catalogue's types, its JSON reader, and the server call that fetches it.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "api/http.h"

// Result of one server call: error is one of the client's own codes below, "http_<status>" or the
// code the server named in its error body.
struct ApiResult {
    bool ok = false;
    std::string error;
};

// The codes for what the client finds itself. The explorer acts on them and its messages for them
// speak of the client's own findings, so a server's error body never yields one.
inline constexpr char kNetworkCode[] = "network";
inline constexpr char kBadDataCode[] = "bad_data";
inline constexpr char kDiskCode[] = "disk";
inline constexpr char kCancelledCode[] = "cancelled";
inline constexpr const char* kClientCodes[] = {kNetworkCode, kBadDataCode, kDiskCode, kCancelledCode};

struct TextureQuality {
    int32_t width = 0;
    int32_t height = 0;
    int64_t size = 0;     // bytes of the texture file
    std::string sha256;   // 64 characters, lower-case hex as the server sends it
};

struct TextureInfo {
    std::string id;        // passes zvc::validId
    std::string name;
    std::string category;  // empty = uncategorized
    std::string blend;     // one of the zve::Blend names, or empty
    int32_t fit = -1;      // 0 fill, 1 fit, 2 stretch, -1 none
    std::vector<std::string> tags;
    TextureQuality qualities[2];  // [0] 1080p, [1] 4K
};

inline constexpr uint64_t kCatalogCap = 4u * 1024u * 1024u;

// How long the catalogue request, or one thumbnail request, may take in all (15 s unless a test
// shortens it); a texture download gets this plus a second for every 16 KiB of its size.
std::chrono::milliseconds apiDeadline();
void setApiDeadline(std::chrono::milliseconds limit);

// GET /v1/catalog; on success saves the body as catalog.json. out is untouched on failure.
ApiResult fetchCatalog(std::vector<TextureInfo>& out);
// The last catalogue saved by fetchCatalog; out is untouched on false.
bool loadSavedCatalog(std::vector<TextureInfo>& out);
// True when text is an object with a "textures" array; out then holds the valid entries.
bool parseCatalog(const std::string& text, std::vector<TextureInfo>& out);
// The failed result for a response whose status is not 200: "network" for status 0, else the
// server's code unless it is one of the client's own, else "http_<status>".
ApiResult errorFrom(const HttpResponse& response);
