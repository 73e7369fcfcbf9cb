#pragma once
// The files of an explorer session as the plug-in writes and reads them: request.json, the
// bytes of frame.rgb and result.json.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <zve/texture.h>

inline constexpr int kFrameWidth = 480;
inline constexpr int kFrameMaxHeight = 2048;
inline constexpr size_t kResultCap = 65536;

struct SessionRequest {
    uint64_t hwnd = 0;
    std::vector<std::pair<std::string, int>> missing;
    int layer = 0;  // 1 to 8
    std::string current;
    int quality = 0;
    zve::LayerParams params;
    int frameW = 0;  // 0: no frame.rgb, and no frame size in the file
    int frameH = 0;
};

// Compact, keys in byte order, whole floats with ".0", bad UTF-8 replaced by U+FFFD.
std::string requestJson(const SessionRequest& r);

// Height of frame.rgb for a source of that size: the 480-wide scale, rounded, within 1 to 2048.
int frameHeight(int64_t sourceW, int64_t sourceH);
// One component of frame.rgb; NaN gives 0.
uint8_t frameByte(float v);

struct ExplorerChoice {
    enum Status {
        NotObject,   // nothing to apply, nothing to log
        Bad,         // a required key missing or of the wrong type; `error` says which
        BadOpacity,  // the required keys are good; "opacity" is not a number, `error` says so
        Ok
    };
    Status status = NotObject;
    std::string error;
    std::string id;
    int quality = 0;  // 0 or 1
    int blend = 0;    // 0 to 12
    int fit = 0;      // 0 to 2
    bool hasOpacity = false;
    double opacity = 0;  // 0 to 100
};

// Reads result.json; the id is not checked here.
ExplorerChoice readChoice(const std::string& text);
