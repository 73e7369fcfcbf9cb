/*
 * Runs the Python fixture server as a child process, with pipes on its stdin and stdout, and
 * learns its port from the first line it prints. All traffic goes through plain libcurl: control
 * posts rules, get fetches a path and hits parses the /_stats JSON. The child is started with
 * --exit-on-eof while the parent holds the write end of its stdin. If either pipe or the spawn
 * fails, the port stays 0 and running() reports false. apiServer keeps one instance for the whole
 * process.
 */
#include "fixture_server.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace zvtest {
namespace {

// libcurl write callback. Returning size*count reports every byte as taken; a smaller value would
// make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Reads "PORT <n>" from the child's first line; 0 when the child ends first.
int readPort(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    int port = 0;
    // For "PORT 8123" this returns 8123. An empty line from a child that ended early, or any other
    // text, gives 0.
    return std::sscanf(line.c_str(), "PORT %d", &port) == 1 ? port : 0;
}

}  // namespace

FixtureServer::FixtureServer() : FixtureServer(Options{}) {}

FixtureServer::FixtureServer(Options options) : tls_(options.tls) {
    int out[2], in[2];
    if (pipe(out) != 0) return;
    if (pipe(in) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads stdin from in[0] and writes stdout to out[1], and closes the parent's ends.
    // EOF on its stdin then depends only on the parent's in[1].
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = ZV_FIXTURE_SERVER_SCRIPT;
    std::vector<char*> argv = {const_cast<char*>("python3"), script.data(),
                               const_cast<char*>("--exit-on-eof")};
    if (options.tls) argv.push_back(const_cast<char*>("--tls"));
    if (options.sample) argv.push_back(const_cast<char*>("--sample"));
    argv.push_back(nullptr);
    const bool spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. An open out[1] here would keep readPort from ever seeing
    // EOF if the child died before printing.
    close(in[0]);
    close(out[1]);
    if (!spawned) {
        pid_ = -1;
        close(in[1]);
        close(out[0]);
        return;
    }
    // Close-on-exec keeps processes spawned later from inheriting the write end and holding the
    // server's stdin open.
    fcntl(in[1], F_SETFD, FD_CLOEXEC);
    stdinFd_ = in[1];
    // Blocks until the child prints its first line or closes stdout.
    port_ = readPort(out[0]);
    close(out[0]);
}

FixtureServer::~FixtureServer() {
    if (pid_ > 0) {
        // SIGTERM, then waitpid reaps the child before its stdin pipe is closed.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (stdinFd_ >= 0) close(stdinFd_);
}

std::string FixtureServer::base() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// A plain libcurl request, so that steering the server never goes through the code under test.
bool FixtureServer::perform(const std::string& path, const std::string* post, std::string& reply) const {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    reply.clear();
    const std::string target = url(path);
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    if (post) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);  // our own throw-away certificate
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    long status = 0;
    // Success needs both a finished transfer and HTTP 200; any other status returns false, and
    // reply may still hold that answer's body.
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_easy_cleanup(curl);
    return ok;
}

bool FixtureServer::control(const std::string& json) const {
    std::string reply;
    return perform("/_control", &json, reply);
}

bool FixtureServer::get(const std::string& path, std::string& body) const {
    return perform(path, nullptr, body);
}

std::map<std::string, int> FixtureServer::hits() const {
    std::map<std::string, int> counts;
    std::string body;
    if (!get("/_stats", body)) return counts;
    // Parsing with exceptions off: bad JSON yields a non-object, so the map comes back empty.
    // Non-integer counts are skipped.
    const auto stats = nlohmann::json::parse(body, nullptr, false);
    if (!stats.is_object()) return counts;
    for (const auto& [path, n] : stats.items())
        if (n.is_number_integer()) counts[path] = n.get<int>();
    return counts;
}

int FixtureServer::hits(const std::string& path) const {
    const auto counts = hits();
    auto it = counts.find(path);
    return it == counts.end() ? 0 : it->second;
}

FixtureServer& apiServer() {
    static FixtureServer server;
    // A function-local static is set up once, even across threads, so setenv runs only on the
    // first call, after the server has started, and it overwrites any earlier value.
    static const bool pointed = setenv("ZORVEL_API_BASE", server.base().c_str(), 1) == 0;
    (void)pointed;
    return server;
}

}  // namespace zvtest
