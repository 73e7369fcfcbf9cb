#pragma once
// One blocking HTTP(S) request per call; every failure reads as status 0 with an empty body.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct HttpResponse {
    int32_t status = 0;         // 0 = no usable response
    std::vector<uint8_t> body;  // empty whenever status is 0
};

// (bytes received so far, announced length or 0) -> false stops the transfer.
using HttpProgress = std::function<bool(uint64_t received, uint64_t total)>;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Asked every 100 ms or so for the whole call, whatever the server sends or withholds; true ends
// the call with status 0.
using HttpStop = std::function<bool()>;

// Process-wide libcurl set-up; call from main before any worker starts. Safe to call again.
void httpInit();

// maxBytes is inclusive. Runs progress and stop on the calling thread. Redirects are returned, not
// followed.
HttpResponse httpRequest(const std::string& method, const std::string& url, const HttpHeaders& headers,
                         const std::string& body, uint64_t maxBytes, const HttpProgress& progress,
                         const HttpStop& stop = {});

// How long a request may go without receiving data (20 s unless a test shortens it).
std::chrono::milliseconds httpIdleLimit();
void setHttpIdleLimit(std::chrono::milliseconds limit);

// A stop that ends the call once limit has passed from now.
HttpStop stopAfter(std::chrono::milliseconds limit);
