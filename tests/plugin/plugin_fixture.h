#pragma once
// Helpers for driving the built bundle through the test host inside a throw-away home folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <testhost/host.h>

#include "temp_home.h"

namespace zvplug {

inline constexpr const char* kFilter = "OfxImageEffectContextFilter";
inline constexpr const char* kGeneral = "OfxImageEffectContextGeneral";

inline std::string P(int layer, const std::string& suffix) {
    return "layer" + std::to_string(layer) + "_" + suffix;
}

inline void writeText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

inline void setLanguage(const zvtest::TempHome& home, const std::string& word) {
    writeText(home.appDir() / "lang", word);
}

// A cache file as the explorer leaves it; only its name and presence matter here.
inline void cacheTexture(const zvtest::TempHome& home, const std::string& id, int quality) {
    writeText(home.appDir() / "cache" / (id + (quality == 0 ? "_1080.zvx" : "_2160.zvx")),
              std::string("ZVX1") + std::string(32, '\0'));
}

// Each write gets a modification time of its own, however fast the test runs.
inline void writeCatalog(const zvtest::TempHome& home, const std::string& json) {
    static int serial = 0;
    std::filesystem::path p = home.appDir() / "catalog.json";
    writeText(p, json);
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++serial));
}

// A fresh home for the plug-in: English, and a catalogue that names nothing, so that names read
// by an earlier test in the same process are dropped.
inline void freshHome(const zvtest::TempHome& home, const std::string& language = "en") {
    setLanguage(home, language);
    writeCatalog(home, R"({"textures":[]})");
}

inline std::vector<std::string> logMessages(const zvtest::TempHome& home) {
    std::ifstream in(home.appDir() / "zorvel.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line.size() >= 20 ? line.substr(20) : line);
    return out;
}

inline void loadBundle(zvhost::Host& host) {
    std::string error;
    ASSERT_TRUE(host.load(ZORVEL_BUNDLE_PATH, error)) << error;
}

// Loads, describes and describes the context.
inline void describeAll(zvhost::Host& host, const char* context = kFilter) {
    ASSERT_NO_FATAL_FAILURE(loadBundle(host));
    ASSERT_EQ(host.describe(), kOfxStatOK);
    ASSERT_EQ(host.describeInContext(context), kOfxStatOK);
}

inline std::string str(const zvhost::ParamValue& v) { return std::get<std::string>(v); }
inline int integer(const zvhost::ParamValue& v) { return std::get<int>(v); }
inline double dbl(const zvhost::ParamValue& v) { return std::get<double>(v); }

using Values = std::vector<std::pair<std::string, zvhost::ParamValue>>;

// Sets the values on the layer, runs body and puts the earlier values back.
inline void withValues(zvhost::Host& host, int layer, const Values& values, const std::function<void()>& body) {
    Values before;
    for (const auto& [suffix, value] : values) {
        before.emplace_back(suffix, host.value(P(layer, suffix)));
        host.setValue(P(layer, suffix), value);
    }
    body();
    for (auto it = before.rbegin(); it != before.rend(); ++it) host.setValue(P(layer, it->first), it->second);
}

// Runs body in a forked child, so that what the plug-in takes once per process starts afresh.
// The child's own failures are printed there; the parent sees its exit status.
inline void inFreshProcess(const std::function<void()>& body) {
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process reported failures";
}

}  // namespace zvplug
