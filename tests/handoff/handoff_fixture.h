/*
 * Runs a built copy of the plug-in bundle in a host model, with a private home per test and TMPDIR
 * pointed at that home's tmp folder. The bundle copy holds the test explorer program, which tests
 * steer through the environment variables in kOrders: answer() gives it a result file to hand
 * back, and recordSession() a file where it writes its arguments and the session's file list.
 * choose() presses a layer's button and the session has ended when it returns, so the read helpers
 * can then inspect request.json, frame.rgb, the log and the host. SetUp clears every steering
 * variable and TearDown restores TMPDIR, so no test's settings reach the next.
 */
#pragma once
// An instance of the built bundle in a private home and temporary folder, whose bundle copy
// carries the stand-in explorer as Contents/Resources/zorvelExplorer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugin_fixture.h"

namespace zvhand {

namespace fs = std::filesystem;
using zvplug::P;

// Every variable the explorer reads; SetUp and TearDown unset all of them so a value set by one
// test never reaches the next.
inline constexpr const char* kOrders[] = {"ZV_STANDIN_RECORD", "ZV_STANDIN_SLEEP_MS", "ZV_STANDIN_RESULT",
                                          "ZV_STANDIN_SIGNAL", "ZV_STANDIN_EXIT"};

// Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
inline std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on newlines without keeping them; a missing file gives an empty list.
inline std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class HandoffTest : public ::testing::Test {
public:
    // One copy of the bundle for the whole program; the explorer is the stand-in.
    static const fs::path& bundle() {
        // A function-local static, so the copy is made once per process; the pid in the folder
        // name keeps test processes that run side by side apart.
        static const fs::path path = [] {
            const fs::path root = fs::temp_directory_path() / ("zvhandoff-" + std::to_string(getpid()));
            const fs::path copy = root / "zorvel.ofx.bundle";
            fs::create_directories(root);
            // overwrite_existing lets a folder left by an earlier process with the same pid be
            // reused.
            fs::copy(ZORVEL_BUNDLE_PATH, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            fs::create_directories(copy / "Contents" / "Resources");
            fs::copy_file(ZV_STAND_IN, explorerIn(copy), fs::copy_options::overwrite_existing);
            // The folder is removed at exit; the error_code overload keeps a failed removal from
            // throwing during shutdown.
            std::atexit([] {
                std::error_code ec;
                fs::remove_all(fs::temp_directory_path() / ("zvhandoff-" + std::to_string(getpid())), ec);
            });
            return copy;
        }();
        return path;
    }
    static fs::path explorerIn(const fs::path& bundlePath) {
        return bundlePath / "Contents" / "Resources" / "zorvelExplorer";
    }

protected:
    // Subclasses override this to start the home in another language, as the Spanish error-message
    // test does.
    virtual std::string language() const { return "en"; }

    void SetUp() override {
        bundle();  // copied before TMPDIR points into this test's home
        zvplug::freshHome(home, language());
        for (const char* name : kOrders) unsetenv(name);
        // The old TMPDIR is saved so TearDown can restore it, or unset it when there was none.
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        fs::create_directories(tmp);
        fs::create_directories(record);
        setenv("TMPDIR", tmp.c_str(), 1);
        std::string error;
        // Load, describe, describe in the filter context and create an instance must all succeed
        // in this order before any parameter or button can be used.
        ASSERT_TRUE(host.load(bundle().string(), error)) << error;
        ASSERT_EQ(host.describe(), kOfxStatOK);
        ASSERT_EQ(host.describeInContext(zvplug::kFilter), kOfxStatOK);
        ASSERT_EQ(host.createInstance(zvplug::kFilter), kOfxStatOK);
        // A 64 by 36 source gives the default 480 by 270 frame: 36 * 480 / 64 = 270.
        setSource(64, 36);
    }

    void TearDown() override {
        for (const char* name : kOrders) unsetenv(name);
        if (oldTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", oldTmp.c_str(), 1);
    }

    // A source whose pixel (x, y) carries x, y and x + y, each modulo 256, as its bytes.
    zvhost::HostImage pattern(const OfxRectI& bounds) {
        // Each channel is a byte value divided by 255, so converting back to bytes returns x %
        // 256, y % 256 and (x + y) % 256 exactly; alpha is 1.
        zvhost::HostImage image = zvhost::HostImage::make(bounds);
        for (int y = bounds.y1; y < bounds.y2; ++y)
            for (int x = bounds.x1; x < bounds.x2; ++x) {
                float* px = image.pixel(x, y);
                px[0] = float(x % 256) / 255.0f;
                px[1] = float(y % 256) / 255.0f;
                px[2] = float((x + y) % 256) / 255.0f;
                px[3] = 1.0f;
            }
        return image;
    }
    void setSource(int w, int h) { host.setSourceImage(pattern({0, 0, w, h})); }

    // The stand-in keeps its command line, the session's file list, request.json and frame.rgb here.
    void recordSession() { setenv("ZV_STANDIN_RECORD", (record / "record.txt").c_str(), 1); }
    // The result goes into a file in the home, and the explorer is only told its path.
    void answer(const std::string& resultJson) {
        zvplug::writeText(home.path() / "answer.json", resultJson);
        setenv("ZV_STANDIN_RESULT", (home.path() / "answer.json").c_str(), 1);
    }

    void choose(int layer) { ASSERT_EQ(host.pressButton(P(layer, "choose")), kOfxStatOK); }

    std::vector<std::string> recordLines() const { return readLines(record / "record.txt"); }
    // Exceptions are off, so unreadable or missing text gives a discarded value rather than
    // throwing; is_object() is then false.
    nlohmann::json request() const {
        return nlohmann::json::parse(readText(record / "request.json"), nullptr, false);
    }
    std::string frame() const { return readText(record / "frame.rgb"); }

    // The log without the line of the instance's creation.
    std::vector<std::string> sessionLog() const {
        std::vector<std::string> lines = zvplug::logMessages(home);
        // Only a first line beginning with "instance created" is dropped; any other first line is
        // kept.
        if (!lines.empty() && lines.front().rfind("instance created", 0) == 0) lines.erase(lines.begin());
        return lines;
    }
    bool tmpEmpty() const { return fs::is_empty(tmp); }

    void useTexture(int layer, const std::string& id, int quality = 0) {
        host.setValue(P(layer, "used"), 1);
        host.setValue(P(layer, "textureId"), id);
        host.setValue(P(layer, "quality"), quality);
    }

    // Declaration order matters: tmp and record are built from home, so home must come first, and
    // host is destroyed before home because members are destroyed in reverse.
    zvtest::TempHome home;
    fs::path tmp = home.path() / "tmp";
    fs::path record = home.path() / "record";
    std::string oldTmp;
    zvhost::Host host;
};

}  // namespace zvhand
