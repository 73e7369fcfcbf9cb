#pragma once
// An App on a fake platform, against the fixture catalogue server, inside a temporary home.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/http.h"
#include "app/app.h"
#include "temp_home.h"
#include "zvc/cache.h"
#include "zvc/files.h"
#include "fixture_server.h"

namespace zvtest {

// Records every texture the App makes or updates; handles count up from 1.
struct FakePlatform {
    struct Image {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
    };
    std::vector<Image> created;  // handle n is created[n - 1]
    std::vector<std::pair<ImTextureID, Image>> updates;

    Platform make() {
        Platform p;
        p.createTexture = [this](int w, int h, const uint8_t* rgba) {
            created.push_back({w, h, std::vector<uint8_t>(rgba, rgba + size_t(w) * h * 4)});
            return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(created.size()));
        };
        p.updateTexture = [this](ImTextureID tex, int w, int h, const uint8_t* rgba) {
            updates.push_back({tex, {w, h, std::vector<uint8_t>(rgba, rgba + size_t(w) * h * 4)}});
        };
        return p;
    }
};

// Runs continuations, as the frame does, until done() holds; false after the deadline.
inline bool pumpUntil(App& app, const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        app.runContinuations();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline bool noWorkersLeft(App& app) {
    if (app.shared->workers.load() != 0) return false;
    std::lock_guard<std::mutex> lock(app.shared->mutex);
    return app.shared->pending.empty();
}

// Every worker has ended and every continuation has run.
inline bool settle(App& app) {
    return pumpUntil(app, [&] { return noWorkersLeft(app); });
}

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        httpInit();
        ASSERT_TRUE(apiServer().running());
    }
    void SetUp() override { ASSERT_TRUE(server().reset()); }
    // Workers must be gone before the temporary home is.
    void TearDown() override {
        if (app) {
            EXPECT_TRUE(settle(*app));
        }
        setApiDeadline(std::chrono::seconds(15));
    }

    static FixtureServer& server() { return apiServer(); }

    App& start(Request request = {}) {
        app = std::make_unique<App>(std::move(request), platform.make());
        return *app;
    }
    // Started and idle, with the fixture server's catalogue installed.
    App& started(Request request = {}) {
        start(std::move(request));
        EXPECT_TRUE(settle(*app));
        EXPECT_TRUE(app->loaded);
        return *app;
    }

    TempHome home;
    FakePlatform platform;
    std::unique_ptr<App> app;
};

// A catalogue entry with hex digests derived from seed; its thumbnail file name is valid.
inline TextureInfo entry(const std::string& id, const std::string& category = "",
                         const std::string& name = "", std::vector<std::string> tags = {}) {
    TextureInfo e;
    e.id = id;
    e.name = name.empty() ? id : name;
    e.category = category;
    e.tags = std::move(tags);
    for (int q = 0; q < 2; ++q) {
        e.qualities[q] = {q ? 3840 : 1920, q ? 2160 : 1080, 1000, std::string(64, q ? 'b' : 'a')};
    }
    return e;
}

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A cache file as a download writes it: magic, raw digest, then the body.
inline bool writeCacheFile(const std::string& id, int quality, const std::string& digestHex,
                           const std::string& body) {
    std::string bytes(zvc::kMagic, 4);
    for (size_t i = 0; i + 1 < digestHex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(digestHex.substr(i, 2), nullptr, 16));
    }
    bytes += body;
    return zvc::writeFile(zvc::texturePath(id, quality), bytes.data(), bytes.size());
}

// The server's texture in the cache as a download leaves it, or with its body cut to keep bytes.
inline bool cacheFromServer(const std::string& id, int quality, size_t keep = std::string::npos) {
    std::string body;
    if (!apiServer().get("/v1/textures/" + id + (quality == 0 ? "/1080" : "/4k"), body)) return false;
    return writeCacheFile(id, quality, zvc::sha256Hex(body.data(), body.size()), body.substr(0, keep));
}

}  // namespace zvtest
