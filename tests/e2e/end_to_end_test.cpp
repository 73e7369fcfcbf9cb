// The whole chain under an X display: the test host presses layer 1's "Choose texture…" on the
// built bundle, the plug-in starts the real explorer against the fixture catalogue, and the test
// works the explorer's window with the pointer and keyboard as a user would.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop.h"
#include "fixture_server.h"
#include "host_session.h"
#include "render_fixture.h"
#include "window_layout.h"
#include "zvc/files.h"
#include "zve/texture.h"

namespace zve2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zvplug::P;

// Bounds for a loaded two-core machine; each is a limit, never a wait in itself.
constexpr auto kStart = seconds(90);          // the explorer up, its window shown, the catalogue in
constexpr auto kStep = seconds(15);           // one click or search to show on screen
constexpr auto kSessionLimit = seconds(300);  // the watchdog's bound on a whole session, below ctest's
constexpr int kTries = 3;                     // a click that didn't show is repeated (only idempotent ones)

const Rgb8 kAccent{224, 135, 58};  // selected card's outline, progress fill
const Rgb8 kCardFill{44, 44, 49};
const Rgb8 kGridBg{29, 29, 32};
const Rgb8 kToggleOn{217, 217, 222};  // the chosen quality segment

const OfxRectI kBounds{0, 0, 192, 108};

fs::path explorerProgram() { return fs::path(ZORVEL_BUNDLE_PATH) / "Contents" / "Resources" / "zorvelExplorer"; }

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool sameBytes(const zvhost::HostImage& a, const zvhost::HostImage& b) {
    return a.bytes.size() == b.bytes.size() && std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
}

std::string hexToBytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class ExplorerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desktop.usable())
            GTEST_SKIP() << "no X server of its own to run the explorer's window on: " << desktop.problem();
        ASSERT_TRUE(xdotool("version")) << "xdotool is not installed (scripts/deps installs it)";
        ASSERT_TRUE(server.running());
        setenv("ZORVEL_API_BASE", server.base().c_str(), 1);
        unsetenv("ZORVEL_EXPLORER_FRAMES");
        fs::create_directories(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        zvplug::setLanguage(home, "en");
        std::string body;
        ASSERT_TRUE(server.get("/v1/catalog", body));
        catalog = json::parse(body, nullptr, false);
        ASSERT_TRUE(catalog.is_object());

        ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
        source = zvrender::noiseFrame(kBounds, 0, 11);
        host.setSourceImage(source);
    }

    zvhost::HostImage render() {
        host.setOutputImage(zvrender::untouchedFrame(kBounds));
        EXPECT_EQ(host.render(0, kBounds).status, kOfxStatOK);
        return host.outputImage();
    }

    // Layer 1 shows a texture of its own, with settings that differ from a fresh layer's.
    void giveLayerATexture() {
        zvrender::cacheJpeg(home, "own_grain", 0, 64, 36, 5);
        zvrender::useTexture(host, 1, "own_grain");
        host.setValue(P(1, "blend"), 1);
        host.setValue(P(1, "opacity"), 55.0);
    }

    // Every value of the layer's parameters, as text.
    std::map<std::string, std::string> layerValues(int layer) const {
        std::map<std::string, std::string> out;
        const std::string prefix = "layer" + std::to_string(layer) + "_";
        for (const std::string& name : host.paramNames(zvplug::kFilter)) {
            const std::string type = host.paramDescriptor(zvplug::kFilter, name).str("OfxParamPropType");
            if (!name.starts_with(prefix) || type == "OfxParamTypePushButton" || type == "OfxParamTypeGroup" ||
                type == "OfxParamTypePage")
                continue;
            const zvhost::ParamValue v = host.value(name);
            if (const auto* i = std::get_if<int>(&v))
                out[name] = std::to_string(*i);
            else if (const auto* d = std::get_if<double>(&v))
                out[name] = std::to_string(*d);
            else if (const auto* s = std::get_if<std::string>(&v))
                out[name] = *s;
            else if (const auto* c = std::get_if<zvhost::Rgb>(&v))
                out[name] = std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b);
        }
        return out;
    }

    std::set<std::string> cacheFiles() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(home.appDir() / "cache", ec)) names.insert(e.path().filename());
        return names;
    }

    std::vector<std::string> sessionLog() const {
        std::vector<std::string> out;
        for (const std::string& line : zvplug::logMessages(home))
            if (line.starts_with("explorer layer=") || line.starts_with("applied layer") ||
                line.starts_with("bad explorer result"))
                out.push_back(line);
        return out;
    }

    // The catalogue's ids whose name, id, category or tags hold the query, as the grid lists them
    // (every entry of the fixture catalogue has a category, so the served order is the grid's).
    std::vector<std::string> matching(const std::string& query) const {
        std::vector<std::string> ids;
        for (const json& t : catalog["textures"]) {
            std::string text = t["name"].get<std::string>() + " " + t["id"].get<std::string>() + " " +
                               t["category"].get<std::string>();
            for (const json& tag : t["tags"]) {
                text += ' ';
                text += tag.get<std::string>();
            }
            if (lower(text).find(lower(query)) != std::string::npos) ids.push_back(t["id"]);
        }
        return ids;
    }
    int catalogSize() const { return int(catalog["textures"].size()); }

    bool shows(Point at, Rgb8 colour) const { return desktop.countNear(window, int(at.x), int(at.y), colour, 2) > 0; }

    // Clicks until the window shows the click's effect; for clicks that change nothing when repeated.
    void clickUntil(Point at, const std::function<bool()>& effect, const std::string& what) {
        ASSERT_FALSE(effect()) << what << " showed before the click";
        for (int i = 0; i < kTries; ++i) {
            ASSERT_TRUE(desktop.click(window, at.x, at.y)) << "xdotool could not click";
            if (waitFor(effect, kStep)) return;
        }
        FAIL() << what << " did not show after " << kTries << " clicks";
    }

    // Waits for the plug-in's explorer to show its window with the catalogue's cards in it.
    void openWindow(const HostSession& session) {
        const auto end = Clock::now() + kStart;
        const auto left = [&] { return end - Clock::now(); };
        const pid_t pid = session.explorerPid(left());
        ASSERT_NE(pid, 0) << "the plug-in did not start " << explorerProgram();
        ASSERT_TRUE(waitFor([&] { return (window = desktop.findWindow(pid, "zorvel")) != 0; }, left()))
            << "no window of the explorer";
        int w = 0, h = 0;
        ASSERT_TRUE(desktop.size(window, w, h));
        layout = {float(w), float(h)};
        ASSERT_TRUE(waitFor([&] { return server.hits("/v1/catalog") > 0; }, left()))
            << "the catalogue was never asked for";
        ASSERT_TRUE(waitFor([&] { return shows(layout.card(0, catalogSize()).margin(), kCardFill); }, left()))
            << "the grid never showed its cards";
    }

    // Types the query into the search box, then selects the card of id and switches it to the quality.
    void searchAndPick(const std::string& query, const std::string& id, int quality) {
        const std::vector<std::string> ids = matching(query);
        const auto it = std::find(ids.begin(), ids.end(), id);
        ASSERT_NE(it, ids.end());
        ASSERT_LT(ids.size(), size_t(catalogSize()));
        const int n = int(ids.size());
        // The slot after the last match holds a card until the search narrows the grid.
        ASSERT_TRUE(shows(layout.card(n, catalogSize()).margin(), kCardFill));

        const Point box = layout.searchBox();
        ASSERT_TRUE(desktop.click(window, box.x, box.y));
        desktop.focus(window);
        ASSERT_TRUE(desktop.type(query));
        ASSERT_TRUE(waitFor(
            [&] {
                return shows(layout.card(n - 1, n).margin(), kCardFill) && shows(layout.card(n, n).margin(), kGridBg);
            },
            kStep))
            << "the search \"" << query << "\" did not narrow the grid to " << n << " cards";

        card = layout.card(int(it - ids.begin()), n);
        clickUntil(
            card.centreOfThumbnail(), [&] { return shows(card.topEdge(), kAccent); }, "the selection of " + id);
        if (HasFatalFailure()) return;
        clickUntil(
            card.toggleCentre(quality), [&] { return shows(card.toggleFill(quality), kToggleOn); },
            "the quality switch of " + id);
    }

    void applyAndWaitForDownload(HostSession& session, const std::string& path) {
        clickUntil(
            layout.applyButton(), [&] { return server.hits(path) > 0 || session.done(); }, "the download of " + path);
    }

    Desktop desktop;
    zvtest::TempHome home;
    fs::path tmp = home.path() / "tmp";
    zvtest::FixtureServer server{zvtest::FixtureServer::Options{.sample = true}};
    json catalog;
    zvhost::Host host;
    zvhost::HostImage source;
    unsigned long window = 0;
    WindowLayout layout;
    Card card;
};

TEST_F(ExplorerEndToEnd, ChosenTextureDownloadsIn4KAndTheNextRenderCompositesIt) {
    const zvhost::HostImage before = render();
    {
        HostSession session(host, P(1, "choose"), explorerProgram(), kSessionLimit);
        ASSERT_NO_FATAL_FAILURE(openWindow(session));
        ASSERT_NO_FATAL_FAILURE(searchAndPick("leak", "leak_05", 1));
        ASSERT_NO_FATAL_FAILURE(applyAndWaitForDownload(session, "/v1/textures/leak_05/4k"));
        ASSERT_TRUE(session.finish(kSessionLimit)) << "the explorer did not end after applying";
        EXPECT_FALSE(session.watchdogFired()) << "the watchdog had to end the explorer";
        EXPECT_EQ(session.status(), kOfxStatOK);
    }

    EXPECT_EQ(server.hits("/v1/textures/leak_05/4k"), 1);
    EXPECT_EQ(server.hits("/v1/textures/leak_05/1080"), 0);

    // The 4K file, as served, in the cache under its digest.
    std::string body;
    ASSERT_TRUE(server.get("/v1/textures/leak_05/4k", body));
    const json* entry = nullptr;
    for (const json& t : catalog["textures"])
        if (t["id"] == "leak_05") entry = &t;
    ASSERT_NE(entry, nullptr);
    const std::string sha = (*entry)["qualities"]["4k"]["sha256"];
    EXPECT_EQ(zvc::sha256Hex(body.data(), body.size()), sha);
    EXPECT_EQ(readFile(home.appDir() / "cache" / "leak_05_2160.zvx"), "ZVX1" + hexToBytes(sha) + body);

    // result.json came back and was applied: the catalogue proposes Add and Fit for this look.
    EXPECT_EQ(sessionLog(), (std::vector<std::string>{"applied layer1: leak_05 4K Add", "explorer layer=1 applied"}));
    EXPECT_EQ(zvplug::str(host.value(P(1, "textureId"))), "leak_05");
    EXPECT_EQ(zvplug::str(host.value(P(1, "pick"))), "leak_05");
    EXPECT_EQ(zvplug::integer(host.value(P(1, "quality"))), 1);
    EXPECT_EQ(zvplug::integer(host.value(P(1, "blend"))), int(zve::Blend::Add));
    EXPECT_EQ(zvplug::integer(host.value(P(1, "fit"))), int(zve::Fit::Fit));
    EXPECT_EQ(zvplug::dbl(host.value(P(1, "opacity"))), 80.0);  // the slider was left alone
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(fs::is_empty(tmp)) << "the session folder was left behind";

    zve::Texture texture;
    std::string error;
    ASSERT_TRUE(zve::decodeJpeg(reinterpret_cast<const uint8_t*>(body.data()), body.size(), texture, error)) << error;
    zve::LayerParams params = zvrender::defaultParams();
    params.blend = int(zve::Blend::Add);
    params.fit = int(zve::Fit::Fit);
    const zvhost::HostImage after = render();
    EXPECT_TRUE(sameBytes(
        after, zvrender::expectedCpu({{&texture, params}}, source, zvrender::untouchedFrame(kBounds), kBounds)));
    EXPECT_FALSE(sameBytes(after, before));
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

TEST_F(ExplorerEndToEnd, CancelLeavesTheLayerAsItWas) {
    giveLayerATexture();
    const zvhost::HostImage before = render();
    const auto values = layerValues(1);
    {
        HostSession session(host, P(1, "choose"), explorerProgram(), kSessionLimit);
        ASSERT_NO_FATAL_FAILURE(openWindow(session));
        ASSERT_NO_FATAL_FAILURE(searchAndPick("grain", "grain_03", 1));
        ASSERT_NO_FATAL_FAILURE(clickUntil(
            layout.cancelButton(), [&] { return session.done(); }, "the end of the explorer"));
        EXPECT_FALSE(session.watchdogFired()) << "the watchdog had to end the explorer";
        EXPECT_EQ(session.status(), kOfxStatOK);
    }
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"explorer layer=1 closed"});
    EXPECT_EQ(layerValues(1), values);
    EXPECT_TRUE(sameBytes(render(), before));
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(server.hits("/v1/textures/grain_03/4k"), 0);
    EXPECT_EQ(cacheFiles(), std::set<std::string>{"own_grain_1080.zvx"});
    EXPECT_TRUE(fs::is_empty(tmp)) << "the session folder was left behind";
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

TEST_F(ExplorerEndToEnd, ExplorerKilledMidDownloadLeavesNoPartialFileAndTheLayerAsItWas) {
    giveLayerATexture();
    const zvhost::HostImage before = render();
    const auto values = layerValues(1);
    // A first stretch of the file, then nothing for longer than the test waits.
    const std::string path = "/v1/textures/leak_05/4k";
    ASSERT_TRUE(server.control(json{{"path", path}, {"stallAfterBytes", 1000}, {"stallSeconds", 60}}.dump()));
    {
        HostSession session(host, P(1, "choose"), explorerProgram(), kSessionLimit);
        ASSERT_NO_FATAL_FAILURE(openWindow(session));
        ASSERT_NO_FATAL_FAILURE(searchAndPick("leak", "leak_05", 1));
        ASSERT_NO_FATAL_FAILURE(applyAndWaitForDownload(session, path));
        // The card's progress bar shows the bytes that arrived: the download is under way.
        const Point bar = card.progressStart();
        ASSERT_TRUE(waitFor([&] { return desktop.countNear(window, int(bar.x), int(bar.y), kAccent, 1) == 9; }, kStep))
            << "the card never showed the download's progress";
        const pid_t pid = session.explorerPid(kStep);
        ASSERT_NE(pid, 0);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        ASSERT_TRUE(session.finish(kSessionLimit));
        EXPECT_FALSE(session.watchdogFired()) << "the watchdog had to end the explorer";
        EXPECT_EQ(session.status(), kOfxStatOK);
    }
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"explorer layer=1 closed explorer exit status 9"});
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].type, "OfxMessageError");
    EXPECT_EQ(host.messages()[0].text, "The zorvel explorer could not be opened. Reinstall zorvel.");
    EXPECT_EQ(cacheFiles(), std::set<std::string>{"own_grain_1080.zvx"});
    EXPECT_EQ(layerValues(1), values);
    EXPECT_TRUE(sameBytes(render(), before));
    EXPECT_TRUE(fs::is_empty(tmp)) << "the session folder was left behind";
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

}  // namespace
}  // namespace zve2e
