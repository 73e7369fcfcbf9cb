/*
 * Exercises the HTTP transport against a local fixture server that each test configures with JSON
 * rules, covering body caps, progress callbacks, stalls, stops, redirects, rejected URLs, parallel
 * calls and TLS refusal. The fixture is created once for the suite after httpInit, and each test
 * first checks that it is running and resets it. Every failing call is expected to come back as
 * status 0 with an empty body, never with partial data. The get and rule helpers wrap httpRequest
 * and the server's control channel so that tests state only a path, a cap and an optional progress
 * callback.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/http.h"
#include "fixture_server.h"

namespace {

using zvtest::FixtureServer;

// The fixture server is static so that SetUpTestSuite builds it once before the first test and
// TearDownTestSuite destroys it after the last, rather than once per test.
class Http : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // httpInit is called here, before any test issues httpRequest.
        httpInit();
        server = std::make_unique<FixtureServer>();
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        ASSERT_TRUE(server->running());
        // Each test starts from a reset server, so no rule from an earlier test applies; the URL
        // test relies on this when it expects the hit list to be empty.
        ASSERT_TRUE(server->reset());
    }
    // setHttpIdleLimit changes a setting that outlives a single call, so tests that shorten it
    // would otherwise leave the short limit in force for later tests.
    void TearDown() override { setHttpIdleLimit(std::chrono::seconds(20)); }

    // The two empty arguments are passed through unchanged; cap is the largest body in bytes the
    // call may accept, and progress defaults to none.
    static HttpResponse get(const std::string& path, uint64_t cap, const HttpProgress& progress = {}) {
        return httpRequest("GET", server->url(path), {}, {}, cap, progress);
    }
    // Returns whether the fixture accepted the rule, so callers wrap it in ASSERT_TRUE and stop
    // before requesting a path that was never configured.
    static bool rule(const std::string& json) { return server->control(json); }

    static std::unique_ptr<FixtureServer> server;
};

std::unique_ptr<FixtureServer> Http::server;

// One row of the body-cap table: how many bytes the server sends, the cap passed to get, and the
// status the call must end with.
struct CapCase {
    const char* name;
    int bodySize;
    uint64_t cap;
    bool announced;  // Content-Length sent
    // 200 for a body within the cap; 0 when the transport must fail the call.
    int status;
};

// gtest prints each parameter with this, so failures show the case name instead of the struct's
// raw bytes.
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class HttpCap : public Http, public testing::WithParamInterface<CapCase> {};

// The cap is inclusive and applies to bytes actually received, not only to the announced length:
// 70000 bytes under a 70000 cap succeed, while 70001 fail with or without Content-Length.
TEST_P(HttpCap, CapIsInclusive) {
    const CapCase& c = GetParam();
    // Builds, for example, {"path":"/blob","bodySize":70001,"contentLength":"omit"} for an
    // unannounced case; announced cases leave out the last field.
    ASSERT_TRUE(rule(R"({"path":"/blob","bodySize":)" + std::to_string(c.bodySize) +
                     (c.announced ? "" : R"(,"contentLength":"omit")") + "}"));
    const HttpResponse r = get("/blob", c.cap);
    EXPECT_EQ(r.status, c.status);
    // A success must carry the whole body and a failure none of it.
    EXPECT_EQ(r.body.size(), c.status ? size_t(c.bodySize) : 0u);
}

// The name generator turns each row into its own test name, such as OneOverUnannounced, instead of
// a numeric index.
INSTANTIATE_TEST_SUITE_P(Transport, HttpCap,
                         testing::Values(CapCase{"AtCap", 70000, 70000, true, 200},
                                         CapCase{"OneOver", 70001, 70000, true, 0},
                                         CapCase{"AtCapUnannounced", 70000, 70000, false, 200},
                                         CapCase{"OneOverUnannounced", 70001, 70000, false, 0},
                                         CapCase{"EmptyBody", 0, 10, true, 200},
                                         CapCase{"EmptyBodyZeroCap", 0, 0, true, 200}),
                         [](const testing::TestParamInfo<CapCase>& info) { return info.param.name; });

// The expected bytes come from the fixture's own get, so the test compares the transport's body
// against what the server reports for the same file.
TEST_F(Http, ServesRealFileWithStatusAndBody) {
    std::string expected;
    ASSERT_TRUE(server->get("/v1/thumbs/grain", expected));
    const HttpResponse r = get("/v1/thumbs/grain", 1 << 20);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), expected);
}

// Runs once with Content-Length sent and once without it. received must rise strictly and end at
// 200000, while total is 200000 only when announced and 0 otherwise. lastTotal starts at 99 so
// that a reported 0 cannot be confused with the initial value.
TEST_F(Http, ProgressSeesAnnouncedLengthOrZero) {
    for (const bool announced : {true, false}) {
        ASSERT_TRUE(rule(std::string(R"({"path":"/blob","bodySize":200000)") +
                         (announced ? "" : R"(,"contentLength":"omit")") + "}"));
        uint64_t lastReceived = 0, lastTotal = 99, calls = 0;
        const HttpResponse r = get("/blob", 1 << 20, [&](uint64_t received, uint64_t total) {
            EXPECT_GT(received, lastReceived);
            lastReceived = received;
            lastTotal = total;
            ++calls;
            return true;
        });
        EXPECT_EQ(r.status, 200);
        EXPECT_GT(calls, 0u);
        EXPECT_EQ(lastReceived, 200000u);
        EXPECT_EQ(lastTotal, announced ? 200000u : 0u) << announced;
    }
}

// Returning false from the first progress call ends the transfer: the callback runs exactly once
// and the call fails with an empty body, even though the 50-byte body is small.
TEST_F(Http, ProgressStopFailsTheCall) {
    ASSERT_TRUE(rule(R"({"path":"/blob","bodySize":50})"));
    int calls = 0;
    const HttpResponse r = get("/blob", 1 << 20, [&](uint64_t, uint64_t) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
}

// 999 bytes against an announced 1000 counts as a failed transfer, not as a short success.
TEST_F(Http, AnnouncedLengthNotMetFails) {
    ASSERT_TRUE(rule(R"({"path":"/blob","bodySize":999,"contentLength":1000})"));
    const HttpResponse r = get("/blob", 1 << 20);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
}

// A zero hit count on the Location target shows that the 302 and its body are handed back as is
// and never followed.
TEST_F(Http, RedirectIsReturnedNotFollowed) {
    ASSERT_TRUE(rule(R"({"path":"/moved","status":302,"body":"see elsewhere","location":"/v1/catalog"})"));
    const HttpResponse r = get("/moved", 1 << 20);
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "see elsewhere");
    EXPECT_EQ(server->hits("/v1/catalog"), 0);
}

// An error status is still a completed call, so its body is returned with it instead of being
// dropped.
TEST_F(Http, ErrorStatusKeepsItsBody) {
    const HttpResponse r = get("/v1/thumbs/no_such_id", 1 << 20);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), R"({"error":"not_found"})");
}

// /head stalls before sending headers and /middle stalls after 100 body bytes; with a 300 ms idle
// limit both must fail, so the limit covers both the wait for headers and gaps inside the body.
TEST_F(Http, IdleLimitEndsStalledCalls) {
    setHttpIdleLimit(std::chrono::milliseconds(300));
    ASSERT_TRUE(rule(R"({"path":"/head","stall":60})"));
    ASSERT_TRUE(rule(R"({"path":"/middle","bodySize":5000,"stallAfterBytes":100,"stallSeconds":60})"));
    for (const char* path : {"/head", "/middle"}) {
        const HttpResponse r = get(path, 1 << 20);
        EXPECT_EQ(r.status, 0) << path;
        EXPECT_TRUE(r.body.empty()) << path;
    }
}

// A 0.5 s pause after the first 1000 bytes stays under the 2 s limit, so all 3000 bytes arrive
// with status 200.
TEST_F(Http, SlowButSteadyBodyIsNotIdle) {
    setHttpIdleLimit(std::chrono::milliseconds(2000));
    ASSERT_TRUE(rule(R"({"path":"/slow","bodySize":3000,"stallAfterBytes":1000,"stallSeconds":0.5})"));
    const HttpResponse r = get("/slow", 1 << 20);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), 3000u);
}

// A loopback port whose accept queue is full, so that a further connect waits unanswered.
class StalledPort {
public:
    // A sin_port of 0 lets the kernel choose a free port, which getsockname then reads back into
    // a. On any failure the constructor returns early with port_ still 0, which the test rejects
    // with ASSERT_GT.
    StalledPort() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // listen with a backlog of 0 keeps the queue as short as the system allows; nothing ever
        // calls accept on this socket.
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        for (int& c : fillers_) {
            c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // Non-blocking sockets make connect return at once instead of waiting on the full
            // queue; the results are not checked, and failed sockets stay at -1.
            if (c >= 0) connect(c, reinterpret_cast<sockaddr*>(&a), n);
        }
    }
    // Closes the filler connections before the listener; descriptors left at -1 are skipped.
    ~StalledPort() {
        for (int c : fillers_)
            if (c >= 0) close(c);
        if (listener_ >= 0) close(listener_);
    }
    // Copying is deleted because two copies would close the same descriptors twice.
    StalledPort(const StalledPort&) = delete;
    StalledPort& operator=(const StalledPort&) = delete;
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    // -1 marks a slot whose socket was never opened.
    int fillers_[4] = {-1, -1, -1, -1};
};

// Whatever the server does, a stop ends the call long before the idle limit would.
TEST_F(Http, StopEndsTheCallInEveryPhase) {
    // The four URLs stop the call at different points: a connect that is never answered, a server
    // that sends no headers, headers followed by silence, and a body that trickles in.
    StalledPort stalled;
    ASSERT_GT(stalled.port(), 0);
    ASSERT_TRUE(rule(R"({"path":"/nohead","stall":60})"));
    ASSERT_TRUE(rule(R"({"path":"/silent","bodySize":5000,"stallAfterBytes":0,"stallSeconds":60})"));
    ASSERT_TRUE(rule(R"({"path":"/trickle","bodySize":5,"trickleSeconds":1})"));
    const std::string urls[] = {"http://127.0.0.1:" + std::to_string(stalled.port()) + "/v1/catalog",
                                server->url("/nohead"), server->url("/silent"), server->url("/trickle")};
    for (const std::string& url : urls) {
        const auto start = std::chrono::steady_clock::now();
        // stopAfter asks for the call to end after 200 ms, independent of what the server is
        // doing.
        const HttpResponse r = httpRequest("GET", url, {}, {}, 1 << 20, {}, stopAfter(std::chrono::milliseconds(200)));
        // Comparing with httpIdleLimit shows that the stop, not the idle timer, ended the call.
        EXPECT_LT(std::chrono::steady_clock::now() - start, httpIdleLimit()) << url;
        EXPECT_EQ(r.status, 0) << url;
        EXPECT_TRUE(r.body.empty()) << url;
    }
}

TEST_F(Http, UrlsThatAreNotHttpNeverReachTheNetwork) {
    const std::string port = std::to_string(server->port());
    // The list covers an empty string, free text, a scheme with no host, a missing scheme, ftp,
    // file and dict schemes, and an http URL with a space in its path.
    const std::string urls[] = {
        "", "not a url", "http://", "127.0.0.1:" + port + "/v1/catalog", "ftp://127.0.0.1:" + port + "/v1/catalog",
        "file:///etc/hostname", "http://127.0.0.1:" + port + "/v1/cat alog", "dict://127.0.0.1:" + port + "/x",
    };
    for (const std::string& url : urls) {
        const HttpResponse r = httpRequest("GET", url, {}, {}, 1 << 20, {});
        EXPECT_EQ(r.status, 0) << url;
        EXPECT_TRUE(r.body.empty()) << url;
    }
    // hits() with no path lists every request the fixture saw, so an empty list shows that no URL
    // got as far as the server.
    EXPECT_TRUE(server->hits().empty());
}

// The thumbnail workers call the transport four at a time.
TEST_F(Http, ParallelCallsKeepTheirOwnBodies) {
    // Four threads each fetch their own texture five times, so a body or progress value crossing
    // into another call shows up as a missed match.
    const std::vector<std::string> ids = {"grain", "dust", "paper", "leak"};
    std::vector<std::string> expected(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(server->get("/v1/textures/" + ids[i] + "/4k", expected[i]));
    std::vector<int> matches(ids.size(), 0);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < ids.size(); ++i)
        workers.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                uint64_t seen = 0;
                const HttpResponse r = get("/v1/textures/" + ids[i] + "/4k", 1 << 20, [&](uint64_t received, uint64_t) {
                    seen = received;
                    return true;
                });
                // A round counts only if the status is 200, the last progress value equals the
                // body size, and the bytes match those fetched before the threads started.
                matches[i] += r.status == 200 && seen == r.body.size() &&
                              std::string(r.body.begin(), r.body.end()) == expected[i];
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(matches, std::vector<int>(ids.size(), 5));
}

// This is a plain TEST outside the Http fixture, so it calls httpInit itself and runs its own TLS
// fixture. The fixture's own get succeeding shows that the server works, so status 0 from
// httpRequest means that its self-signed certificate was refused.
TEST(HttpTls, SelfSignedCertificateIsRefused) {
    httpInit();
    FixtureServer tls({.tls = true});
    ASSERT_TRUE(tls.running());
    std::string body;
    ASSERT_TRUE(tls.get("/v1/catalog", body));  // the server itself works
    const HttpResponse r = httpRequest("GET", tls.url("/v1/catalog"), {}, {}, 1 << 22, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
}

}  // namespace
