#pragma once
// Runs tests/server/fixture_server.py as a child process on a loopback port for one test's life.

#include <sys/types.h>

#include <map>
#include <string>

namespace zvtest {

class FixtureServer {
public:
    struct Options {
        bool tls = false;     // HTTPS with a freshly made self-signed certificate
        bool sample = false;  // the few dozen textures of the demo catalogue
    };

    FixtureServer();
    explicit FixtureServer(Options options);
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (https with tls); what ZORVEL_API_BASE should hold.
    std::string base() const;
    std::string url(const std::string& path) const { return base() + path; }

    // POST /_control with a JSON object: {"reset":true} clears rules and counts; a rule for one path:
    // {"path":"/v1/catalog", "status":503, "body":"...", "bodySize":N, "contentType":"text/html",
    //  "contentLength":N or "omit", "location":"...", "stall":seconds (before the head),
    //  "stallAfterBytes":N, "stallSeconds":S, "trickleSeconds":S (one byte each S seconds),
    //  "times":K (only the next K requests)}
    // Fields not given keep the real answer (for example "stall" alone delays the real file).
    bool control(const std::string& json) const;
    bool reset() const { return control(R"({"reset":true})"); }
    // How many requests each path has had since the start or the last reset.
    std::map<std::string, int> hits() const;
    int hits(const std::string& path) const;
    // Raw GET against the server, untouched by the code under test; false on any failure.
    bool get(const std::string& path, std::string& body) const;

private:
    bool perform(const std::string& path, const std::string* post, std::string& reply) const;

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
    bool tls_ = false;
};

// Starts one server and points ZORVEL_API_BASE at it before anything reads it; for suites whose
// code under test takes its URLs from zvc::apiBase. Call from SetUpTestSuite; it lives to the
// process's end (zvc::apiBase reads the variable only once).
FixtureServer& apiServer();

}  // namespace zvtest
