// request.json as the explorer receives it.

#include "handoff_fixture.h"
#include "outside_values.h"
#include "session_files.h"

namespace zvhand {
namespace {

using json = nlohmann::json;

TEST_F(HandoffTest, RequestCarriesTheLayerAndItsSettingsInEngineUnits) {
    useTexture(2, "dust_01", 1);
    zvplug::cacheTexture(home, "dust_01", 1);
    host.setValue(P(2, "blend"), 5);
    host.setValue(P(2, "fit"), 1);
    host.setValue(P(2, "opacity"), 50.0);
    host.setValue(P(2, "gamma"), 2.0);
    host.setValue(P(2, "tint"), zvhost::Rgb{0.25, 0.5, 1.0});
    host.setValue(P(2, "posY"), -25.0);
    host.setValue(P(2, "rotation"), 90.0);
    host.setValue(P(2, "flipV"), 1);
    recordSession();
    choose(2);

    const json r = request();
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["mode"], "choose");
    EXPECT_EQ(r["hwnd"], 0);
    EXPECT_EQ(r["layer"], 2);
    EXPECT_EQ(r["current"], "dust_01");
    EXPECT_EQ(r["quality"], 1);
    EXPECT_EQ(r["missing"], json::array());
    EXPECT_EQ(r["frameW"], 480);
    EXPECT_EQ(r["frameH"], 270);
    const json& p = r["params"];
    EXPECT_EQ(p.size(), 21u);
    EXPECT_EQ(p["blend"], 5);
    EXPECT_EQ(p["fit"], 1);
    EXPECT_EQ(p["opacity"], 0.5);
    EXPECT_EQ(p["softness"], double(0.2f));
    EXPECT_EQ(p["gamma"], 2.0);
    EXPECT_EQ(p["tint"], json::array({0.25, 0.5, 1.0}));
    EXPECT_EQ(p["posY"], -0.25);
    EXPECT_EQ(p["rotation"], 90.0);
    EXPECT_EQ(p["flipV"], true);
    EXPECT_EQ(p["flipH"], false);
}

// The whole file for a layer without texture and without a frame: compact, keys in byte order,
// whole numbers of the parameters written with a decimal point.
TEST_F(HandoffTest, RequestTextForALayerWithoutTextureOrFrame) {
    host.removeSourceImage();
    recordSession();
    choose(1);
    EXPECT_EQ(readText(record / "request.json"),
              R"({"current":"","hwnd":0,"layer":1,"missing":[],"mode":"choose","params":{"blackPoint":0.0,)"
              R"("blend":2,"contrast":0.0,"fit":0,"flipH":false,"flipV":false,"gamma":1.0,"invert":false,)"
              R"("opacity":0.800000011920929,"posX":0.0,"posY":0.0,"protectHighlights":0.0,)"
              R"("protectShadows":0.0,"rotation":0.0,"saturation":1.0,"scale":1.0,)"
              R"("softness":0.20000000298023224,"tile":false,"tint":[1.0,0.75,0.44999998807907104],)"
              R"("tintAmount":0.0,"whitePoint":1.0},"quality":0})");
}

// Values a host need not keep inside the declared ranges reach request.json brought into range,
// as numbers the explorer can read: none turns into null. The request, and the title and warning
// the session leaves, name the settings and the texture file the layer renders with, whether that
// file is cached or not.
TEST_F(HandoffTest, RequestTitleAndWarningCarryValuesOutsideTheRangesAsTheyRender) {
    useTexture(1, "grain_a");
    recordSession();
    for (const zvplug::HostValues& c : zvplug::outsideValues()) {
        for (const bool cached : {false, true}) {
            const std::string what = c.name + (cached ? " cached" : "");
            if (cached) zvplug::cacheTexture(home, "grain_a", c.quality);
            zvplug::withValues(host, 1, c.values, [&] {
                choose(1);
                SessionRequest want;
                want.params = c.want;
                const json r = request();
                EXPECT_EQ(r["params"], json::parse(requestJson(want))["params"]) << what;
                EXPECT_EQ(r["quality"], c.quality) << what;
                EXPECT_EQ(r["missing"], cached ? json::array() : json::array({json::array({"grain_a", c.quality})}))
                    << what;
                EXPECT_EQ(readText(record / "request.json").find("null"), std::string::npos) << what;

                const std::string mark = cached ? "Grain a" : "⚠ Grain a (missing)";
                EXPECT_EQ(host.paramProperties("layer1").str("OfxPropLabel"),
                          "Layer 1 · " + mark + " · " + zvplug::titleTail(c.want))
                    << what;
                EXPECT_EQ(host.persistentMessage().text,
                          cached ? ""
                                 : std::string("Missing texture: Grain a ") + (c.quality == 1 ? "4K" : "1080p") +
                                       ". Download it with Choose texture…")
                    << what;
            });
            fs::remove_all(home.appDir() / "cache");
        }
    }
}

TEST_F(HandoffTest, MissingListsEveryUsedLayerThatLacksItsTextureInLayerOrder) {
    useTexture(1, "grain_01", 0);
    useTexture(2, "paper_02", 1);
    useTexture(3, "grain_01", 0);
    host.setValue(P(4, "textureId"), std::string("not_used"));  // layer 4 is not in use
    useTexture(5, "film_03", 0);
    zvplug::cacheTexture(home, "film_03", 0);
    useTexture(6, "grain_01", 1);
    host.setValue(P(6, "active"), 0);  // switched off still counts
    recordSession();
    choose(7);

    EXPECT_EQ(request()["missing"],
              json::parse(R"([["grain_01",0],["paper_02",1],["grain_01",0],["grain_01",1]])"));
}

TEST_F(HandoffTest, InvalidUtf8IsReplacedInsteadOfBreakingTheFile) {
    host.setValue(P(1, "textureId"), std::string("ab\xff"));
    recordSession();
    choose(1);
    const json r = request();
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["current"], "ab\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zvhand
