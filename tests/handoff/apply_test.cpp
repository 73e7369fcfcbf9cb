// result.json applied to the layer, and what the plug-in does with a result it can't use.

#include "handoff_fixture.h"

namespace zvhand {
namespace {

using zvplug::dbl;
using zvplug::integer;
using zvplug::str;

// One result.json text together with what layer 1 and the log must look like after the session
// that returns it.
struct ApplyCase {
    const char* name;
    std::string result;
    // Expected layer 1 afterwards; an empty id means the layer is left as it was.
    std::string id;
    // Choice indices read back from layer 1: quality 0 is 1080p and 1 is 4K, blend 2 is Screen and
    // 5 Hard Light, fit 0 is Fill, going by kUnchanged and the log lines.
    int quality, blend, fit;
    double opacity;
    // Log lines after "instance created", compared whole and in order.
    std::vector<std::string> log;
};

// Layer 1 starts with no texture, quality 1080p, Screen, Fill and opacity 80.
const ApplyCase kUnchanged{"", "", "", 0, 2, 0, 80.0, {}};

// A case where the result is taken: the layer must end up on paper_02, the texture SetUp caches.
ApplyCase applied(const char* name, std::string result, int quality, int blend, int fit, double opacity,
                  std::vector<std::string> log) {
    return {name, std::move(result), "paper_02", quality, blend, fit, opacity, std::move(log)};
}

ApplyCase ignored(const char* name, std::string result, std::vector<std::string> log) {
    // Starting from kUnchanged means every layer value expected afterwards is the one the layer
    // started with; only name, result and log differ.
    ApplyCase c = kUnchanged;
    c.name = name;
    c.result = std::move(result);
    c.log = std::move(log);
    return c;
}

class ApplyTest : public HandoffTest, public ::testing::WithParamInterface<ApplyCase> {
protected:
    // paper_02 is cached at quality 0 and 1, so a result asking for either 1080p or 4K names a
    // file already in the cache.
    void SetUp() override {
        HandoffTest::SetUp();
        zvplug::cacheTexture(home, "paper_02", 0);
        zvplug::cacheTexture(home, "paper_02", 1);
    }
};

TEST_P(ApplyTest, LayerTakesWhatTheResultAllows) {
    const ApplyCase& c = GetParam();
    answer(c.result);
    choose(1);

    // pick must follow textureId; for ignored cases both stay "" because the layer starts with no
    // texture.
    EXPECT_EQ(str(host.value(P(1, "textureId"))), c.id);
    EXPECT_EQ(str(host.value(P(1, "pick"))), c.id);
    EXPECT_EQ(integer(host.value(P(1, "quality"))), c.quality);
    EXPECT_EQ(integer(host.value(P(1, "blend"))), c.blend);
    EXPECT_EQ(integer(host.value(P(1, "fit"))), c.fit);
    EXPECT_EQ(dbl(host.value(P(1, "opacity"))), c.opacity);
    EXPECT_EQ(sessionLog(), c.log);
    EXPECT_TRUE(host.messages().empty());
    // The streamed front() is only evaluated when the check fails, that is when the list is not
    // empty.
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
    // The session folder must be gone whether the result was used or not.
    EXPECT_TRUE(tmpEmpty());
}

// A good result padded with blanks to the given file size.
std::string padded(size_t size) {
    // This text is 47 characters, so size must be at least 47; a smaller size would wrap the
    // unsigned subtraction.
    const std::string text = R"({"blend":5,"fit":2,"id":"paper_02","quality":1})";
    return text + std::string(size - text.size(), ' ');
}

// Traced from the cases: out-of-range values are clamped (blend 40 to 12, fit -3 to 0, quality 7
// to 1, opacity 150 to 100 and -5 to 0), fractions truncated (blend 3.7 to 3, quality 0.5 to 0)
// and true read as 1. A string opacity is logged and only opacity is skipped. A missing key, wrong
// type or null drops the whole result with a logged error; a bad id, an array or broken JSON drop
// it silently. 65536 bytes is accepted, 65537 is not read and the session ends as "closed".
INSTANTIATE_TEST_SUITE_P(
    Results, ApplyTest,
    ::testing::Values(
        applied("all", R"({"blend":5,"fit":2,"id":"paper_02","quality":1})", 1, 5, 2, 80.0,
                {"applied layer1: paper_02 4K Hard Light", "explorer layer=1 applied"}),
        applied("clamped", R"({"blend":40,"fit":-3,"id":"paper_02","quality":7})", 1, 12, 0, 80.0,
                {"applied layer1: paper_02 4K Color Burn", "explorer layer=1 applied"}),
        applied("fractionsAndBooleans", R"({"blend":3.7,"fit":true,"id":"paper_02","quality":0.5})", 0, 3, 1,
                80.0, {"applied layer1: paper_02 1080p Overlay", "explorer layer=1 applied"}),
        applied("opacity", R"({"blend":2,"fit":0,"id":"paper_02","opacity":37.0,"quality":0})", 0, 2, 0, 37.0,
                {"applied layer1: paper_02 1080p Screen", "explorer layer=1 applied"}),
        applied("opacityAbove", R"({"blend":2,"fit":0,"id":"paper_02","opacity":150.0,"quality":0})", 0, 2, 0,
                100.0, {"applied layer1: paper_02 1080p Screen", "explorer layer=1 applied"}),
        applied("opacityBelow", R"({"blend":2,"fit":0,"id":"paper_02","opacity":-5.0,"quality":0})", 0, 2, 0,
                0.0, {"applied layer1: paper_02 1080p Screen", "explorer layer=1 applied"}),
        applied("opacityString", R"({"blend":1,"fit":1,"id":"paper_02","opacity":"75","quality":1})", 1, 1, 1,
                80.0,
                {"bad explorer result: [json.exception.type_error.302] type must be number, but is string",
                 "explorer layer=1 applied"}),
        applied("atTheCap", padded(65536), 1, 5, 2, 80.0,
                {"applied layer1: paper_02 4K Hard Light", "explorer layer=1 applied"}),
        ignored("missingKey", R"({"blend":5,"id":"paper_02","quality":1})",
                {"bad explorer result: [json.exception.out_of_range.403] key 'fit' not found",
                 "explorer layer=1 applied"}),
        ignored("idNotAString", R"({"blend":5,"fit":2,"id":7,"quality":1})",
                {"bad explorer result: [json.exception.type_error.302] type must be string, but is number",
                 "explorer layer=1 applied"}),
        ignored("blendNull", R"({"blend":null,"fit":2,"id":"paper_02","quality":1})",
                {"bad explorer result: [json.exception.type_error.302] type must be number, but is null",
                 "explorer layer=1 applied"}),
        ignored("invalidId", R"({"blend":5,"fit":2,"id":"Paper-02","quality":1})", {"explorer layer=1 applied"}),
        ignored("array", R"([{"blend":5,"fit":2,"id":"paper_02","quality":1}])", {"explorer layer=1 applied"}),
        ignored("notJson", "{\"id\":\"paper_02\",", {"explorer layer=1 applied"}),
        ignored("tooLarge", padded(65537), {"explorer layer=1 closed"})),
    [](const auto& info) { return std::string(info.param.name); });

// Opacity is keyed 20 at time 0 and 60 at time 10, with the session at time 5.
TEST_F(HandoffTest, AnimatedOpacityGetsAKeyAtTheSessionTimeOnly) {
    zvplug::cacheTexture(home, "paper_02", 0);
    host.setKey(P(1, "opacity"), 0, 20.0);
    host.setKey(P(1, "opacity"), 10, 60.0);
    host.setTime(5);
    recordSession();
    answer(R"({"blend":2,"fit":0,"id":"paper_02","opacity":90.0,"quality":0})");
    choose(1);

    // 40 percent at time 5 between the two keys, sent as 0.4; the value passes through a float,
    // hence double(0.4f).
    EXPECT_EQ(request()["params"]["opacity"], double(0.4f));  // read at the session's time
    // The result's 90 adds a key at time 5 only; the keys at 0 and 10 keep their values.
    EXPECT_EQ(host.keyTimes(P(1, "opacity")), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(dbl(host.valueAt(P(1, "opacity"), 5)), 90.0);
    EXPECT_EQ(dbl(host.valueAt(P(1, "opacity"), 0)), 20.0);
    EXPECT_EQ(dbl(host.valueAt(P(1, "opacity"), 10)), 60.0);
    EXPECT_TRUE(host.errors().empty());
}

// The explorer normally downloads before it answers; a 4K file that is gone by then must not
// make the plug-in pick an option the quality list does not have.
TEST_F(HandoffTest, ResultNamingAnUncached4KStillSetsTheQuality) {
    // Only the 1080p file is cached while the result asks for 4K.
    zvplug::cacheTexture(home, "paper_02", 0);
    answer(R"({"blend":2,"fit":0,"id":"paper_02","quality":1})");
    choose(1);

    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
    EXPECT_EQ(integer(host.value(P(1, "quality"))), 1);
    EXPECT_EQ(sessionLog(), (std::vector<std::string>{"applied layer1: paper_02 4K Screen", "explorer layer=1 applied"}));
    // The quality is still set to 4K, and the title marks the texture missing instead of the
    // plug-in falling back to another option.
    EXPECT_EQ(host.paramProperties("layer1").str("OfxPropLabel"), "Layer 1 · ⚠ Paper 02 (missing) · Screen 80%");
}

}  // namespace
}  // namespace zvhand
