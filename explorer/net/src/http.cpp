/*
 * Runs one HTTP(S) request through libcurl's multi interface, driven on the calling thread.
 * httpRequest checks the URL, configures an easy handle and hands it to perform, which alternates
 * curl_multi_perform with short polls and checks the idle limit and the caller's stop between
 * them. Each arriving chunk goes through onData into the Transfer, which enforces the byte cap and
 * calls progress. Whatever goes wrong, whether a bad URL, a set-up failure, the cap, a cancel, a
 * timeout or a short body, httpRequest returns status 0 with an empty body.
 */
#include "api/http.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

// Atomic so a test can set it while worker threads read it; each request reads it once, so a
// change affects only later requests.
std::atomic<int64_t> idleLimitMs{20000};

// The longest the transfer loop sleeps before it looks at the stop and the idle limit again: a
// cancel takes effect within a tenth of a second, whatever the server does.
constexpr int kCheckEveryMs = 100;

// State shared by httpRequest, onData (through CURLOPT_WRITEDATA) and perform; failed is set by
// onData when the cap is passed or progress returns false.
struct Transfer {
    HttpResponse res;
    uint64_t maxBytes = 0;
    const HttpProgress* progress = nullptr;
    CURL* curl = nullptr;
    bool failed = false;
    int64_t idleMs = 0;
};

// -1 when libcurl can't tell, which includes a response without a Content-Length.
int64_t announcedLength(CURL* curl) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
    return length;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Once a transfer has failed, every further chunk is refused too.
    if (t.failed) return CURL_WRITEFUNC_ERROR;
    // The cap is inclusive: with maxBytes 10 and 8 bytes held, a 2-byte chunk is accepted and a
    // 3-byte chunk fails.
    if (t.res.body.size() + n > t.maxBytes) {
        t.failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // Appended before progress runs, so progress sees the size including this chunk.
    t.res.body.insert(t.res.body.end(), data, data + n);
    if (t.progress && *t.progress) {
        const int64_t total = announcedLength(t.curl);
        if (!(*t.progress)(t.res.body.size(), total > 0 ? uint64_t(total) : 0)) {
            t.failed = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    return n;
}

// Runs the transfer on the calling thread. The checks run between libcurl's waits, so they end
// a call in every phase (connecting, waiting for the head, a silent or trickling body).
bool perform(CURLM* multi, Transfer& t, const HttpStop& stop) {
    using Clock = std::chrono::steady_clock;
    // Only body bytes count as data; lastData starts at now, so connecting and waiting for the
    // head are bounded by the idle limit as well.
    size_t seen = 0;
    Clock::time_point lastData = Clock::now();
    for (int running = 1;;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) return false;
        if (!running) {
            int left = 0;
            // The multi handle holds a single easy handle, so the first message is its completion.
            const CURLMsg* msg = curl_multi_info_read(multi, &left);
            return msg && msg->msg == CURLMSG_DONE && msg->data.result == CURLE_OK;
        }
        const Clock::time_point now = Clock::now();
        if (t.res.body.size() != seen) {
            seen = t.res.body.size();
            lastData = now;
        } else if (now - lastData > std::chrono::milliseconds(t.idleMs)) {
            return false;
        }
        // The stop is asked after each round, at most about kCheckEveryMs apart, since the poll
        // below returns at the latest after that long.
        if (stop && stop()) return false;
        if (curl_multi_poll(multi, nullptr, 0, kCheckEveryMs, nullptr) != CURLM_OK) return false;
    }
}

// Only absolute http and https URLs reach the network.
CURLU* parseUrl(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return nullptr;
    char* scheme = nullptr;
    // Setting a relative URL fails, so only absolute URLs with an http or https scheme pass.
    bool good = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                (std::string(scheme) == "http" || std::string(scheme) == "https");
    curl_free(scheme);
    if (!good) {
        curl_url_cleanup(u);
        return nullptr;
    }
    return u;
}

void configure(CURL* curl, Transfer& t, const std::string& method, const std::string& body,
               curl_slist* headerList) {
    if (method == "GET") curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    else curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // libcurl does not copy POSTFIELDS; body is the caller's reference and stays alive until
    // httpRequest returns.
    if (!body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    }
    if (headerList) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    // Matches parseUrl's scheme check at the transport level too.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which a program with worker threads
    // needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // Connecting gets the same limit as silence during the body.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(t.idleMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
}

}  // namespace

void httpInit() {
    static std::once_flag once;
    // call_once makes repeat calls do nothing; httpRequest calls it as well.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::chrono::milliseconds httpIdleLimit() { return std::chrono::milliseconds(idleLimitMs.load()); }

void setHttpIdleLimit(std::chrono::milliseconds limit) { idleLimitMs.store(limit.count()); }

HttpStop stopAfter(std::chrono::milliseconds limit) {
    // The deadline is fixed when the stop is made, not when it is first asked, so it should be
    // made just before the request.
    const auto end = std::chrono::steady_clock::now() + limit;
    return [end] { return std::chrono::steady_clock::now() >= end; };
}

HttpResponse httpRequest(const std::string& method, const std::string& url, const HttpHeaders& headers,
                         const std::string& body, uint64_t maxBytes, const HttpProgress& progress,
                         const HttpStop& stop) {
    httpInit();
    CURLU* u = parseUrl(url);
    if (!u) return {};
    CURL* curl = curl_easy_init();
    curl_slist* headerList = nullptr;
    // If a header line can't be allocated, the request is not sent and the call returns status 0.
    bool headersOk = true;
    for (const auto& [name, value] : headers) {
        curl_slist* next = curl_slist_append(headerList, (name + ": " + value).c_str());
        if (!next) {
            headersOk = false;
            break;
        }
        headerList = next;
    }

    Transfer t;
    t.maxBytes = maxBytes;
    // Points at the caller's progress, which outlives the call; an empty function is skipped in
    // onData.
    t.progress = &progress;
    t.curl = curl;
    t.idleMs = idleLimitMs.load();
    CURLM* multi = curl_multi_init();
    bool ok = false;
    if (curl && headersOk && multi) {
        configure(curl, t, method, body, headerList);
        curl_easy_setopt(curl, CURLOPT_CURLU, u);
        ok = curl_multi_add_handle(multi, curl) == CURLM_OK && perform(multi, t, stop);
        curl_multi_remove_handle(multi, curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        t.res.status = int32_t(status);
        const int64_t total = announcedLength(curl);
        // A body shorter or longer than the announced length counts as failure: Content-Length
        // 1000 with 900 bytes received clears ok.
        if (total > 0 && uint64_t(total) != t.res.body.size()) ok = false;
    }
    curl_multi_cleanup(multi);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headerList);
    curl_url_cleanup(u);
    // Every failure path collapses into the empty response, status 0, that the header promises.
    if (!ok || t.failed || t.res.status == 0) return {};
    return std::move(t.res);
}
