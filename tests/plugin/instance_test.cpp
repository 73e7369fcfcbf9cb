// The instance's layer management, titles, quality options and missing-texture warning.

#include <limits>
#include <utility>

#include "plugin_fixture.h"

using namespace zvplug;

namespace {

// Together with the layer group itself, these 29 suffixes make the 30 parameters that expectShown
// checks. "used" and "textureId" are left out because they stay hidden in every state.
const char* const kLayerSuffixes[] = {
    "pick", "choose", "quality", "active", "blend", "opacity", "tonal", "protectShadows", "protectHighlights",
    "softness", "adjust", "invert", "blackPoint", "whitePoint", "gamma", "contrast", "saturation", "tint",
    "tintAmount", "transform", "fit", "posX", "posY", "scale", "rotation", "flipH", "flipV", "tile", "remove"};

// This is the English ending of every missing-texture warning. Tests append it so they can compare
// the whole text. The Spanish test spells out its own ending.
const std::string kWarningTail = ". Download it with Choose texture…";

// SetUp prepares a fresh home for each test. The host is built later in create, so a test can
// first cache textures, write a catalogue or pick Options and a context.
class Instance : public ::testing::Test {
protected:
    // This runs before every test, so each one starts from the home freshHome leaves. The
    // cacheTexture and writeCatalog calls in a test add to that home before create.
    void SetUp() override { freshHome(home); }

    // Any earlier host is replaced. The ASSERTs here only return from this helper, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void create(zvhost::Options options = {}, const char* context = kFilter) {
        host = std::make_unique<zvhost::Host>(options);
        ASSERT_NO_FATAL_FAILURE(describeAll(*host, context));
        ASSERT_EQ(host->createInstance(context), kOfxStatOK);
    }

    // Reads the label of the "layerN" group, which the plug-in rewrites from the layer's texture,
    // blend, opacity and active state.
    std::string title(int n) const { return host->paramProperties("layer" + std::to_string(n)).str("OfxPropLabel"); }
    // Reads the hidden flag the plug-in keeps for each layer slot; any nonzero value counts as in
    // use.
    bool used(int n) const { return integer(host->value(P(n, "used"))) != 0; }
    // Returns the choice labels currently offered for the layer's quality. The plug-in narrows
    // these to the cached files.
    std::vector<std::string> qualityOptions(int n) const {
        return host->paramProperties(P(n, "quality")).strings("OfxParamPropChoiceOption");
    }

    // The 30 parameters that are shown and hidden with the layer, all in the given state.
    void expectShown(int n, bool shown) const {
        // Secret is the inverse of shown, and it is checked on the group itself before the 29
        // suffixed parameters.
        EXPECT_EQ(host->paramProperties("layer" + std::to_string(n)).integer("OfxParamPropSecret"), !shown) << n;
        for (const char* s : kLayerSuffixes)
            EXPECT_EQ(host->paramProperties(P(n, s)).integer("OfxParamPropSecret"), !shown) << P(n, s);
        // The two bookkeeping parameters stay secret whether the layer is shown or not.
        EXPECT_EQ(host->paramProperties(P(n, "used")).integer("OfxParamPropSecret"), 1);
        EXPECT_EQ(host->paramProperties(P(n, "textureId")).integer("OfxParamPropSecret"), 1);
    }

    // Picking goes through setValueAsUser, so the plug-in reacts: it copies the id and updates
    // quality, title and warning.
    void pick(int n, const std::string& id) { ASSERT_EQ(host->setValueAsUser(P(n, "pick"), id), kOfxStatOK); }

    void expectNoHostErrors() const {
        std::vector<std::string> e = host->errors();
        // gtest streams the message only when the check fails, so e.front() is never called on an
        // empty vector.
        EXPECT_TRUE(e.empty()) << e.front();
    }

    // Members are destroyed in reverse order, so the host and its instance go before the temporary
    // home they log into.
    zvtest::TempHome home;
    std::unique_ptr<zvhost::Host> host;
};

}  // namespace

// After creation, only layer 1 is shown, every title is bare, no warning is posted, and the only
// log line names the context.
TEST_F(Instance, CreationShowsUsedLayersOnlyAndLogs) {
    ASSERT_NO_FATAL_FAILURE(create());
    expectShown(1, true);
    for (int n = 2; n <= 8; ++n) expectShown(n, false);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(title(n), "Layer " + std::to_string(n));
    // An empty type means no persistent message has been set.
    EXPECT_EQ(host->persistentMessage().type, "");
    EXPECT_EQ(logMessages(home), std::vector<std::string>{"instance created, context=filter"});
    // The first host is destroyed before the general-context host is built in the same home.
    host.reset();

    ASSERT_NO_FATAL_FAILURE(create({}, kGeneral));
    // back(), because the log file in this home still holds the first instance's line.
    EXPECT_EQ(logMessages(home).back(), "instance created, context=general");
    expectNoHostErrors();
}

TEST_F(Instance, AddLayerTakesTheFirstFreeLayerUntilAllEightAreUsed) {
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    // Layer 1 is used from creation, so the two presses take layers 2 and 3.
    EXPECT_TRUE(used(2) && used(3));
    ASSERT_EQ(host->pressButton(P(2, "remove")), kOfxStatOK);
    EXPECT_FALSE(used(2));
    expectShown(2, false);

    // Layers 1 and 3 in use: the next one is 2, not 4.
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    EXPECT_TRUE(used(2));
    EXPECT_FALSE(used(4));
    expectShown(2, true);
    EXPECT_EQ(title(2), "Layer 2");
    // While a free layer exists, adding one posts no message.
    EXPECT_TRUE(host->messages().empty());

    // Layers 1 to 3 are in use, so five more presses fill 4 to 8 exactly.
    for (int k = 0; k < 5; ++k) ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(used(n)) << n;
    EXPECT_TRUE(host->messages().empty());

    // A ninth add still returns OK but only posts a plain message, and it hides nothing.
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    ASSERT_EQ(host->messages().size(), 1u);
    EXPECT_EQ(host->messages()[0].type, "OfxMessageMessage");
    EXPECT_EQ(host->messages()[0].id, "");
    EXPECT_EQ(host->messages()[0].text, "All 8 layers are in use.");
    for (int n = 1; n <= 8; ++n) expectShown(n, true);
    expectNoHostErrors();
}

TEST_F(Instance, RemoveRestoresDefaultsAndHidesEvenLayerOne) {
    // Caching the texture at index 0 (1080p) keeps the pick from raising a warning.
    cacheTexture(home, "grain_fine", 0);
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_NO_FATAL_FAILURE(pick(1, "grain_fine"));
    // Keys at times 0 and 10, plus one tint key at 5. Remove must delete the keys, not only reset
    // the current value.
    host->setKey(P(1, "opacity"), 0, 10.0);
    host->setKey(P(1, "opacity"), 10, 60.0);
    host->setKey(P(1, "tint"), 5, zvhost::Rgb{0.1, 0.2, 0.3});
    // These are stored without the plug-in reacting. Only remove's reset is under test.
    host->setValue(P(1, "blend"), 7);
    host->setValue(P(1, "gamma"), 2.5);
    host->setValue(P(1, "fit"), 2);
    host->setValue(P(1, "flipV"), 1);
    host->setValue(P(1, "active"), 0);

    ASSERT_EQ(host->pressButton(P(1, "remove")), kOfxStatOK);
    EXPECT_FALSE(used(1));
    expectShown(1, false);
    EXPECT_EQ(title(1), "Layer 1");
    EXPECT_TRUE(host->keyTimes(P(1, "opacity")).empty());
    EXPECT_TRUE(host->keyTimes(P(1, "tint")).empty());
    EXPECT_EQ(str(host->value(P(1, "textureId"))), "");
    EXPECT_EQ(str(host->value(P(1, "pick"))), "");
    // Defaults: opacity 80, gamma 1, scale 100, blend 2, fit 0, flip off, active on, and tint (1,
    // 0.75, 0.45). Scale was never changed and checks that an untouched value keeps its default.
    EXPECT_EQ(dbl(host->value(P(1, "opacity"))), 80.0);
    EXPECT_EQ(dbl(host->value(P(1, "gamma"))), 1.0);
    EXPECT_EQ(dbl(host->value(P(1, "scale"))), 100.0);
    EXPECT_EQ(integer(host->value(P(1, "blend"))), 2);
    EXPECT_EQ(integer(host->value(P(1, "fit"))), 0);
    EXPECT_EQ(integer(host->value(P(1, "flipV"))), 0);
    EXPECT_EQ(integer(host->value(P(1, "active"))), 1);
    // std::get throws if the value is not an Rgb, which fails the test.
    zvhost::Rgb tint = std::get<zvhost::Rgb>(host->value(P(1, "tint")));
    EXPECT_EQ(tint.r, 1.0);
    EXPECT_EQ(tint.g, 0.75);
    EXPECT_EQ(tint.b, 0.45);

    // After remove, layer 1 is the first free slot again, and it comes back shown with a bare
    // title.
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    EXPECT_TRUE(used(1));
    expectShown(1, true);
    EXPECT_EQ(title(1), "Layer 1");
    expectNoHostErrors();
}

// Such a host answers every key call with kOfxStatErrMissingHostFeature: it has no keys to delete.
TEST_F(Instance, RemoveOnAHostWithoutKeyframesStillResetsTheLayer) {
    zvhost::Options options;
    options.keyframes = false;
    // Without keyframe support, remove still has to reset values, visibility, title and the
    // warning.
    ASSERT_NO_FATAL_FAILURE(create(options));
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    // grain_fine is not cached in this test, so the pick posts the warning asserted below.
    ASSERT_NO_FATAL_FAILURE(pick(2, "grain_fine"));
    host->setValue(P(2, "opacity"), 35.0);
    host->setValue(P(2, "tint"), zvhost::Rgb{0.1, 0.2, 0.3});
    host->setValue(P(2, "tile"), 1);
    ASSERT_EQ(host->persistentMessage().type, "OfxMessageWarning");

    ASSERT_EQ(host->pressButton(P(2, "remove")), kOfxStatOK);
    EXPECT_FALSE(used(2));
    expectShown(2, false);
    EXPECT_EQ(title(2), "Layer 2");
    // Removing the only missing layer clears the persistent warning.
    EXPECT_EQ(host->persistentMessage().type, "");
    EXPECT_EQ(str(host->value(P(2, "textureId"))), "");
    EXPECT_EQ(dbl(host->value(P(2, "opacity"))), 80.0);
    EXPECT_EQ(std::get<zvhost::Rgb>(host->value(P(2, "tint"))).g, 0.75);
    EXPECT_EQ(integer(host->value(P(2, "tile"))), 0);
    expectNoHostErrors();
}

TEST_F(Instance, PickCopiesTheIdAndSwitchesToTheCachedQuality) {
    // Quality index 1 is 4K and index 0 is 1080p, as the option lists below show.
    cacheTexture(home, "grain_fine", 1);  // only the 4K file
    cacheTexture(home, "old_paper", 0);
    writeCatalog(home, R"({"textures":[{"id":"old_paper","name":"Vintage sheet"}]})");
    ASSERT_NO_FATAL_FAILURE(create());
    // Before any pick, both qualities are offered.
    EXPECT_EQ(qualityOptions(1), (std::vector<std::string>{"1080p", "4K"}));

    // Only the 4K file is cached, so the pick switches quality from 0 to 1.
    ASSERT_NO_FATAL_FAILURE(pick(1, "grain_fine"));
    EXPECT_EQ(str(host->value(P(1, "textureId"))), "grain_fine");
    EXPECT_EQ(integer(host->value(P(1, "quality"))), 1);
    EXPECT_EQ(qualityOptions(1), (std::vector<std::string>{"1080p", "4K"}));
    // grain_fine has no catalogue entry, so the title shows the id with underscores as spaces and
    // a capital first letter. old_paper takes its catalogue name.
    EXPECT_EQ(title(1), "Layer 1 · Grain fine · Screen 80%");
    EXPECT_EQ(host->persistentMessage().type, "");

    // Cached at 1080p only: the 4K option goes.
    ASSERT_EQ(host->setValueAsUser(P(1, "quality"), 0), kOfxStatOK);
    // Quality is already 0 and old_paper is cached at 1080p, so quality stays 0 and the offered
    // options shrink to that one.
    ASSERT_NO_FATAL_FAILURE(pick(1, "old_paper"));
    EXPECT_EQ(integer(host->value(P(1, "quality"))), 0);
    EXPECT_EQ(qualityOptions(1), std::vector<std::string>{"1080p"});
    EXPECT_EQ(title(1), "Layer 1 · Vintage sheet · Screen 80%");
    expectNoHostErrors();
}

TEST_F(Instance, PickOfAnUncachedTextureKeepsQualityAndWarns) {
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_NO_FATAL_FAILURE(pick(1, "grain_fine"));
    // Neither file is cached, so there is nothing to switch to and quality stays at 1080p.
    EXPECT_EQ(integer(host->value(P(1, "quality"))), 0);
    // A missing texture is marked in the title with the sign and the word "missing".
    EXPECT_EQ(title(1), "Layer 1 · ⚠ Grain fine (missing) · Screen 80%");
    zvhost::Message warning = host->persistentMessage();
    EXPECT_EQ(warning.type, "OfxMessageWarning");
    EXPECT_EQ(warning.id, "");
    EXPECT_EQ(warning.text, "Missing texture: Grain fine 1080p" + kWarningTail);

    // Switching to 4K by hand with neither file cached changes nothing else.
    ASSERT_EQ(host->setValueAsUser(P(1, "quality"), 1), kOfxStatOK);
    // The user's choice is kept even though it is not cached either; only the quality named in the
    // warning follows it.
    EXPECT_EQ(integer(host->value(P(1, "quality"))), 1);
    EXPECT_EQ(host->persistentMessage().text, "Missing texture: Grain fine 4K" + kWarningTail);

    // Picking a cached texture clears the warning.
    cacheTexture(home, "old_paper", 1);
    // old_paper is cached only at 4K, so this pick finds a file and the warning goes.
    ASSERT_NO_FATAL_FAILURE(pick(1, "old_paper"));
    EXPECT_EQ(host->persistentMessage().type, "");
    expectNoHostErrors();
}

TEST_F(Instance, TitlesFollowBlendOpacityAndActive) {
    cacheTexture(home, "old_paper", 0);
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_NO_FATAL_FAILURE(pick(1, "old_paper"));
    struct Case {
        double opacity;
        const char* shown;
    };
    // Percent values round halves up: 0.5 shows 1%, 99.5 shows 100%, 79.6 shows 80% and 0.4 shows
    // 0%.
    for (Case c : {Case{79.6, "80%"}, Case{0.4, "0%"}, Case{99.5, "100%"}, Case{0.5, "1%"}, Case{100, "100%"}}) {
        ASSERT_EQ(host->setValueAsUser(P(1, "opacity"), c.opacity), kOfxStatOK);
        EXPECT_EQ(title(1), std::string("Layer 1 · Old paper · Screen ") + c.shown) << c.opacity;
    }
    // Blend 12 is titled Color Burn; the default blend 2 is Screen.
    ASSERT_EQ(host->setValueAsUser(P(1, "blend"), 12), kOfxStatOK);
    EXPECT_EQ(title(1), "Layer 1 · Old paper · Color Burn 100%");
    ASSERT_EQ(host->setValueAsUser(P(1, "active"), 0), kOfxStatOK);
    // " · off" is appended last, after the opacity.
    EXPECT_EQ(title(1), "Layer 1 · Old paper · Color Burn 100% · off");

    // A layer without texture shows only its name, and " · off" when switched off.
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    // Layer 2 has no texture, so no blend or opacity appear in its title.
    ASSERT_EQ(host->setValueAsUser(P(2, "active"), 0), kOfxStatOK);
    EXPECT_EQ(title(2), "Layer 2 · off");
    expectNoHostErrors();
}

// A host need not clamp to the declared range: the title shows the opacity the layer renders with.
TEST_F(Instance, TitlesShowAnOpacityFarOutOfRangeAsItRenders) {
    cacheTexture(home, "old_paper", 0);
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_NO_FATAL_FAILURE(pick(1, "old_paper"));
    // Huge values clamp to 100% and 0%. NaN falls back to the default 80%.
    const std::pair<double, const char*> cases[] = {{1e30, "100%"}, {-1e30, "0%"},
                                                    {std::numeric_limits<double>::quiet_NaN(), "80%"}};
    for (const auto& [opacity, shown] : cases) {
        ASSERT_EQ(host->setValueAsUser(P(1, "opacity"), opacity), kOfxStatOK);
        EXPECT_EQ(title(1), std::string("Layer 1 · Old paper · Screen ") + shown) << opacity;
    }
    expectNoHostErrors();
}

// A quality past the declared options reads as the nearer one, the file the render looks for: the
// options offered and the switch to the cached quality follow it.
TEST_F(Instance, QualityOutsideItsOptionsReadsAsTheNearerOne) {
    cacheTexture(home, "old_paper", 0);
    // dust_01 is cached only at 4K and old_paper only at 1080p, so each case below reads as the
    // quality that is not cached.
    cacheTexture(home, "dust_01", 1);
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_NO_FATAL_FAILURE(pick(1, "old_paper"));
    // setValue only stores the 5. The user edit of opacity that follows is what makes the plug-in
    // read it again for the options and the title.
    host->setValue(P(1, "quality"), 5);
    ASSERT_EQ(host->setValueAsUser(P(1, "opacity"), 50.0), kOfxStatOK);
    EXPECT_EQ(qualityOptions(1), (std::vector<std::string>{"1080p", "4K"})) << "the chosen 4K stays offered";
    // 5 reads as 4K, and old_paper lacks its 4K file, so the layer is marked missing.
    EXPECT_EQ(title(1), "Layer 1 · ⚠ Old paper (missing) · Screen 50%");

    struct Case {
        const char* id;
        int quality;
        int switchedTo;
    };
    // old_paper with 5 reads as 4K and switches to the cached 1080p (0). dust_01 with -1 reads as
    // 1080p and switches to the cached 4K (1).
    for (const Case c : {Case{"old_paper", 5, 0}, Case{"dust_01", -1, 1}}) {
        ASSERT_NO_FATAL_FAILURE(pick(1, c.id));
        ASSERT_EQ(host->setValueAsUser(P(1, "quality"), c.quality), kOfxStatOK);
        EXPECT_EQ(integer(host->value(P(1, "quality"))), c.switchedTo) << c.id;
        EXPECT_EQ(host->persistentMessage().type, "") << c.id;
    }
    expectNoHostErrors();
}

TEST_F(Instance, WarningListsEveryActiveLayerThatLacksItsTexture) {
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    ASSERT_NO_FATAL_FAILURE(pick(1, "grain_fine"));
    ASSERT_NO_FATAL_FAILURE(pick(2, "grain_fine"));
    ASSERT_NO_FATAL_FAILURE(pick(3, "dust_light_02"));
    // There is one entry per active layer in layer order, and the same texture on two layers is
    // listed twice.
    EXPECT_EQ(host->persistentMessage().text,
              "Missing texture: Grain fine 1080p, Grain fine 1080p, Dust light 02 1080p" + kWarningTail);

    // Switched off: out of the warning, still marked in its title.
    ASSERT_EQ(host->setValueAsUser(P(2, "active"), 0), kOfxStatOK);
    EXPECT_EQ(host->persistentMessage().text, "Missing texture: Grain fine 1080p, Dust light 02 1080p" + kWarningTail);
    EXPECT_EQ(title(2), "Layer 2 · ⚠ Grain fine (missing) · Screen 80% · off");

    ASSERT_EQ(host->pressButton(P(1, "remove")), kOfxStatOK);
    ASSERT_EQ(host->pressButton(P(3, "remove")), kOfxStatOK);
    // Only the switched-off layer 2 is still missing, so no warning remains.
    EXPECT_EQ(host->persistentMessage().type, "");
    expectNoHostErrors();
}

TEST_F(Instance, WithoutPersistentMessagesTitlesStillMarkAndOneLineIsLogged) {
    zvhost::Options options;
    // Without message suite v2, missing textures can only show in titles.
    options.messageSuiteV2 = false;
    ASSERT_NO_FATAL_FAILURE(create(options));
    ASSERT_NO_FATAL_FAILURE(pick(1, "grain_fine"));
    // The quality change, remove, add and second pick each give the plug-in a chance to warn
    // again, yet the log must hold the line only once.
    ASSERT_EQ(host->setValueAsUser(P(1, "quality"), 1), kOfxStatOK);
    ASSERT_EQ(host->pressButton(P(1, "remove")), kOfxStatOK);
    EXPECT_EQ(title(1), "Layer 1");
    ASSERT_EQ(host->pressButton("addLayer"), kOfxStatOK);
    ASSERT_NO_FATAL_FAILURE(pick(1, "grain_fine"));
    EXPECT_EQ(title(1), "Layer 1 · ⚠ Grain fine (missing) · Screen 80%");

    int lines = 0;
    for (const std::string& m : logMessages(home))
        lines += m == "persistent messages not supported by host; missing textures shown in layer titles only";
    EXPECT_EQ(lines, 1);
    expectNoHostErrors();
}

TEST_F(Instance, PickOptionsAreReadAgainAtCreation) {
    cacheTexture(home, "old_paper", 0);
    writeCatalog(home, R"({"textures":[{"id":"old_paper","name":"Vintage sheet"}]})");
    // This host uses default options and is described before the cache and catalogue change.
    zvhost::Host first;
    ASSERT_NO_FATAL_FAILURE(describeAll(first));
    // The cache and the catalogue change between the description and the instance.
    cacheTexture(home, "grain_fine", 1);
    writeCatalog(home, R"({"textures":[{"id":"old_paper","name":"Old sheet"},{"id":"grain_fine","name":"Fine grain"}]})");
    // The pick choices are built at instance creation, so they list grain_fine and the renamed
    // old_paper.
    ASSERT_EQ(first.createInstance(kFilter), kOfxStatOK);
    // Only the first and last layers are checked.
    for (int n : {1, 8}) {
        zvhost::PropView p = first.paramProperties(P(n, "pick"));
        EXPECT_EQ(p.strings("OfxParamPropChoiceEnum"), (std::vector<std::string>{"grain_fine", "old_paper"}));
        EXPECT_EQ(p.strings("OfxParamPropChoiceOption"), (std::vector<std::string>{"Fine grain", "Old sheet"}));
    }
}

TEST_F(Instance, ChangesOfOtherParametersChangeNothing) {
    cacheTexture(home, "old_paper", 0);
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_NO_FATAL_FAILURE(pick(1, "old_paper"));
    const std::string before = title(1);
    // "refresh" and "invert" are not among the parameters that change the title or visibility.
    ASSERT_EQ(host->setValueAsUser("refresh", 3), kOfxStatOK);
    ASSERT_EQ(host->setValueAsUser(P(1, "invert"), 1), kOfxStatOK);
    // Edits to the hidden bookkeeping parameters, even by the user, leave the title, visibility
    // and messages as they were.
    ASSERT_EQ(host->setValueAsUser(P(1, "used"), 0), kOfxStatOK);
    ASSERT_EQ(host->setValueAsUser(P(1, "textureId"), std::string("grain_fine")), kOfxStatOK);
    EXPECT_EQ(title(1), before);
    expectShown(1, true);
    EXPECT_TRUE(host->messages().empty());
    expectNoHostErrors();
}

// Uses its own home, set up with "es", and its own host inside inFreshProcess instead of the
// fixture.
TEST(InstanceLanguage, SpanishTitlesWarningAndMessage) {
    inFreshProcess([] {
        zvtest::TempHome home;
        freshHome(home, "es");
        zvhost::Host host;
        ASSERT_NO_FATAL_FAILURE(describeAll(host));
        ASSERT_EQ(host.createInstance(kFilter), kOfxStatOK);
        // Nothing is cached here, so grain_fine is missing.
        ASSERT_EQ(host.setValueAsUser(P(1, "pick"), std::string("grain_fine")), kOfxStatOK);
        ASSERT_EQ(host.setValueAsUser(P(1, "active"), 0), kOfxStatOK);
        // The name derived from the id and the blend name "Screen" stay untranslated; only the
        // fixed words change.
        EXPECT_EQ(host.paramProperties("layer1").str("OfxPropLabel"), "Capa 1 · ⚠ Grain fine (falta) · Screen 80% · apagada");
        EXPECT_EQ(host.paramProperties("layer2").str("OfxPropLabel"), "Capa 2");
        // While switched off, the layer is left out of the warning, so it is switched back on to
        // read the warning text.
        ASSERT_EQ(host.setValueAsUser(P(1, "active"), 1), kOfxStatOK);
        EXPECT_EQ(host.persistentMessage().text,
                  "Falta la textura: Grain fine 1080p. Descárgala con Elegir textura…");
        // Seven presses fill layers 2 to 8 and the eighth posts the all-used message, read with
        // back().
        for (int k = 0; k < 8; ++k) ASSERT_EQ(host.pressButton("addLayer"), kOfxStatOK);
        ASSERT_FALSE(host.messages().empty());
        EXPECT_EQ(host.messages().back().text, "Las 8 capas están en uso.");
    });
}
