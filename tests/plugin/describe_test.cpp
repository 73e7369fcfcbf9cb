// The effect's description as a host sees it.

#include <set>

#include "plugin_fixture.h"

using namespace zvplug;

namespace {

// One row describes one parameter; the 32 rows are repeated for each of the 8 layers.
struct Row {
    const char* suffix;  // "" is the layer's main group
    const char* type;
    const char* en;      // nullptr: "Layer N" / "Capa N"
    const char* es;
    const char* parent;  // nullptr: none, "" the main group, else the suffix of a group
    // True for parameters whose descriptor must report OfxParamPropAnimates as 0.
    bool notAnimating;
};

const char* const kBool = "OfxParamTypeBoolean";
const char* const kGroup = "OfxParamTypeGroup";
const char* const kDouble = "OfxParamTypeDouble";
const char* const kChoice = "OfxParamTypeChoice";
const char* const kButton = "OfxParamTypePushButton";

// Declaration order is the parameter order the host must see; 8 layers of 32 rows plus refresh and
// addLayer give 258 parameters.
const Row kLayerRows[32] = {
    {"active", kBool, nullptr, nullptr, nullptr, false},
    {"", kGroup, nullptr, nullptr, nullptr, false},
    {"used", kBool, "used", "used", "", true},
    {"pick", "OfxParamTypeStrChoice", "Texture", "Textura", "", true},
    {"textureId", "OfxParamTypeString", "textureId", "textureId", "", true},
    {"choose", kButton, "Choose texture…", "Elegir textura…", "", false},
    {"quality", kChoice, "Quality", "Calidad", "", true},
    {"blend", kChoice, "Blend mode", "Modo de fusión", "", true},
    {"opacity", kDouble, "Opacity", "Opacidad", "", false},
    {"tonal", kGroup, "Tonal range", "Rango tonal", "", false},
    {"protectShadows", kDouble, "Protect shadows", "Proteger sombras", "tonal", false},
    {"protectHighlights", kDouble, "Protect highlights", "Proteger luces", "tonal", false},
    {"softness", kDouble, "Softness", "Suavizado", "tonal", false},
    {"adjust", kGroup, "Texture adjustments", "Ajustes de la textura", "", false},
    {"invert", kBool, "Invert", "Invertir (negativo)", "adjust", false},
    {"blackPoint", kDouble, "Black point", "Punto negro", "adjust", false},
    {"whitePoint", kDouble, "White point", "Punto blanco", "adjust", false},
    {"gamma", kDouble, "Gamma", "Gamma", "adjust", false},
    {"contrast", kDouble, "Contrast", "Contraste", "adjust", false},
    {"saturation", kDouble, "Saturation", "Saturación", "adjust", false},
    {"tint", "OfxParamTypeRGB", "Tint", "Tinte", "adjust", false},
    {"tintAmount", kDouble, "Tint amount", "Intensidad del tinte", "adjust", false},
    {"transform", kGroup, "Transform", "Transformación", "", false},
    {"fit", kChoice, "Fit to frame", "Ajuste al cuadro", "transform", true},
    {"posX", kDouble, "Position X", "Posición X", "transform", false},
    {"posY", kDouble, "Position Y", "Posición Y", "transform", false},
    {"scale", kDouble, "Scale", "Escala", "transform", false},
    {"rotation", kDouble, "Rotation", "Rotación", "transform", false},
    {"flipH", kBool, "Flip horizontal", "Voltear horizontal", "transform", false},
    {"flipV", kBool, "Flip vertical", "Voltear vertical", "transform", false},
    {"tile", kBool, "Tile", "Mosaico", "transform", false},
    {"remove", kButton, "Remove layer", "Quitar capa", "", false},
};

std::string nameOf(int n, const Row& r) {
    // The empty suffix names the layer's main group, e.g. n = 3 gives "layer3"; every other row
    // goes through P.
    return *r.suffix ? P(n, r.suffix) : "layer" + std::to_string(n);
}

// Default, hard range, display range, increment and both hints of one double parameter.
struct DoubleRow {
    const char* suffix;
    double def, min, max, dmin, dmax, increment;
    const char* hintEn;
    const char* hintEs;
};

// Each increment here is (dmax - dmin) / 100, e.g. scale (400 - 10) / 100 = 3.9 and gamma (5 -
// 0.2) / 100 = 0.048.
const DoubleRow kDoubleRows[14] = {
    {"opacity", 80, 0, 100, 0, 100, 1, "", ""},
    {"protectShadows", 0, 0, 100, 0, 100, 1, "The texture stops applying in the darkest parts of the video.",
     "La textura deja de aplicarse en las zonas oscuras del video."},
    {"protectHighlights", 0, 0, 100, 0, 100, 1, "The texture stops applying in the brightest parts of the video.",
     "La textura deja de aplicarse en las zonas claras del video."},
    {"softness", 20, 0, 100, 0, 100, 1, "How gradual the transition of the tonal range is.",
     "Lo gradual que es la transición del rango tonal."},
    {"blackPoint", 0, 0, 100, 0, 100, 1, "", ""},
    {"whitePoint", 100, 0, 100, 0, 100, 1, "", ""},
    {"gamma", 1, 0.1, 10, 0.2, 5, 0.048, "Above 1 brightens the midtones.", "Por encima de 1 aclara los medios tonos."},
    {"contrast", 0, -100, 100, -100, 100, 2, "", ""},
    {"saturation", 100, 0, 200, 0, 200, 2, "0 = black and white.", "0 = blanco y negro."},
    {"tintAmount", 0, 0, 100, 0, 100, 1, "", ""},
    {"posX", 0, -100, 100, -50, 50, 1, "% of the frame width.", "% del ancho del cuadro."},
    {"posY", 0, -100, 100, -50, 50, 1, "% of the frame height; positive = up.", "% del alto del cuadro; positivo = arriba."},
    {"scale", 100, 1, 1000, 10, 400, 3.9, "%", "%"},
    {"rotation", 0, -3600, 3600, -180, 180, 3.6, "Degrees, counterclockwise.", "Grados, antihorario."},
};

// Thirteen options, the same in both languages; the blend default of 2 picks "Screen".
const std::vector<std::string> kBlendNames = {"Normal",  "Multiply",   "Screen",     "Overlay",    "Soft Light",
                                              "Hard Light", "Add",     "Subtract",   "Difference", "Darken",
                                              "Lighten", "Color Dodge", "Color Burn"};

// Drops page parameters so the rest can be compared with the ordered list built from kLayerRows.
std::vector<std::string> withoutPages(const zvhost::Host& host, const char* context) {
    std::vector<std::string> out;
    for (const std::string& n : host.paramNames(context))
        if (host.paramDescriptor(context, n).str("OfxParamPropType") != "OfxParamTypePage") out.push_back(n);
    return out;
}

void expectLabels(const zvhost::PropView& p, const std::string& text, const std::string& what) {
    // Label, short label and long label must all equal the same text.
    for (const char* prop : {"OfxPropLabel", "OfxPropShortLabel", "OfxPropLongLabel"})
        EXPECT_EQ(p.str(prop), text) << what << " " << prop;
}

// Every label of the parameter set in one language.
void expectAllLabels(const zvhost::Host& host, bool es) {
    // The refresh button keeps the same label in both languages.
    expectLabels(host.paramDescriptor(kFilter, "refresh"), "refresh", "refresh");
    expectLabels(host.paramDescriptor(kFilter, "addLayer"), es ? "+ Agregar capa" : "+ Add layer", "addLayer");
    for (int n = 1; n <= 8; ++n)
        for (const Row& r : kLayerRows) {
            std::string layer = (es ? "Capa " : "Layer ") + std::to_string(n);
            // Rows with no English text fall back to "Layer N" or "Capa N" for the layer number.
            expectLabels(host.paramDescriptor(kFilter, nameOf(n, r)), r.en ? (es ? r.es : r.en) : layer, nameOf(n, r));
        }
    zvhost::PropView fit = host.paramDescriptor(kFilter, "layer1_fit");
    const std::vector<std::string> fitOptions =
        es ? std::vector<std::string>{"Rellenar", "Ajustar", "Estirar"} : std::vector<std::string>{"Fill", "Fit", "Stretch"};
    EXPECT_EQ(fit.strings("OfxParamPropChoiceOption"), fitOptions);
    EXPECT_EQ(fit.str("OfxParamPropHint"),
              es ? "Rellenar conserva la proporción de la textura y recorta lo que sobra."
                 : "Fill keeps the texture's proportions and crops what is left over.");
    EXPECT_EQ(host.paramDescriptor(kFilter, "layer8_active").str("OfxParamPropHint"),
              es ? "Enciende o apaga esta capa." : "Turn this layer on or off.");
    EXPECT_EQ(host.paramDescriptor(kFilter, "layer4_pick").str("OfxParamPropHint"),
              es ? "Texturas descargadas. Usa Elegir textura… para ver y descargar más."
                 : "Downloaded textures. Use Choose texture… to browse and download more.");
    // Hints are checked on layer 5 only, as a sample of the eight.
    for (const DoubleRow& d : kDoubleRows)
        EXPECT_EQ(host.paramDescriptor(kFilter, P(5, d.suffix)).str("OfxParamPropHint"), es ? d.hintEs : d.hintEn)
            << d.suffix;
    // These stay as they are in both languages.
    EXPECT_EQ(host.paramDescriptor(kFilter, "layer1_blend").strings("OfxParamPropChoiceOption"), kBlendNames);
    EXPECT_EQ(host.paramDescriptor(kFilter, "layer1_quality").strings("OfxParamPropChoiceOption"),
              (std::vector<std::string>{"1080p", "4K"}));
    expectLabels(host.effectDescriptor(), "zorvel", "effect");
    EXPECT_EQ(host.effectDescriptor().str("OfxPropPluginDescription"),
              es ? "Superposición de texturas" : "Texture overlays");
}

class Describe : public ::testing::Test {
protected:
    // Each test starts from a freshly prepared home through freshHome.
    void SetUp() override { freshHome(home); }
    zvtest::TempHome home;
};

}  // namespace

TEST_F(Describe, EffectLevelDescription) {
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(loadBundle(host));
    EXPECT_STREQ(host.plugin().pluginIdentifier, "com.halvenby.zorvel");
    EXPECT_EQ(host.plugin().pluginVersionMajor, 0u);
    EXPECT_EQ(host.plugin().pluginVersionMinor, 2u);
    ASSERT_EQ(host.describe(), kOfxStatOK);
    zvhost::PropView d = host.effectDescriptor();
    expectLabels(d, "zorvel", "effect");
    EXPECT_EQ(d.str("OfxImageEffectPluginPropGrouping"), "Halvenby");
    EXPECT_EQ(d.str("OfxPropPluginDescription"), "Texture overlays");
    EXPECT_EQ(d.strings("OfxImageEffectPropSupportedContexts"),
              (std::vector<std::string>{kFilter, kGeneral}));
    EXPECT_EQ(d.strings("OfxImageEffectPropSupportedPixelDepths"), std::vector<std::string>{"OfxBitDepthFloat"});
    for (const char* flag : {"OfxImageEffectPluginPropSingleInstance", "OfxImageEffectPluginPropHostFrameThreading",
                             "OfxImageEffectPropSupportsMultiResolution", "OfxImageEffectPropSupportsTiles",
                             "OfxImageEffectPropTemporalClipAccess", "OfxImageEffectPluginPropFieldRenderTwiceAlways",
                             "OfxImageEffectPropSupportsMultipleClipPARs"})
        EXPECT_EQ(d.integer(flag), 0) << flag;
    EXPECT_EQ(d.str("OfxImageEffectPropMetalRenderSupported"), "true");
    // NE rather than EQ, so an absent property or "false" both pass.
    EXPECT_NE(d.str("OfxImageEffectPropOpenCLRenderSupported"), "true");
    EXPECT_NE(d.str("OfxImageEffectPropCudaRenderSupported"), "true");
    // The streamed message is only evaluated when the expectation fails, so front() is read only
    // when errors is non-empty.
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

// A host older than the GPU extensions answers kOfxStatErrUnknown for them: it simply has no GPU support.
TEST_F(Describe, HostWithoutGpuPropertiesGetsTheWholeDescription) {
    zvhost::Options options;
    // The host has no GPU properties: the Metal property is absent, yet all 258 parameters are
    // described and an instance can be created.
    options.gpuProperties = false;
    zvhost::Host host(options);
    ASSERT_NO_FATAL_FAILURE(describeAll(host));
    zvhost::PropView d = host.effectDescriptor();
    EXPECT_EQ(d.strings("OfxImageEffectPropSupportedContexts"), (std::vector<std::string>{kFilter, kGeneral}));
    EXPECT_FALSE(d.has("OfxImageEffectPropMetalRenderSupported"));
    EXPECT_EQ(withoutPages(host, kFilter).size(), 258u);
    ASSERT_EQ(host.createInstance(kFilter), kOfxStatOK);
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

// Statuses that say the host doesn't know a GPU property let the description go on with a note in
// the log; any other refusal of one is a fault of the host, and the description fails with it.
TEST_F(Describe, GpuPropertyRefusalsOtherThanUnknownFailTheDescription) {
    const struct {
        OfxStatus status;
        bool unknown;
    } answers[] = {
        {kOfxStatErrUnknown, true},   {kOfxStatErrUnsupported, true}, {kOfxStatErrValue, false},
        {kOfxStatErrBadIndex, false}, {kOfxStatErrBadHandle, false},  {kOfxStatErrMemory, false},
        {kOfxStatFailed, false},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.status);
        // The log is removed before each case so logMessages sees only this case's lines.
        std::filesystem::remove(home.appDir() / "zorvel.log");
        zvhost::Options options;
        options.gpuProperties = false;
        options.unknownGpuPropertyStatus = a.status;
        zvhost::Host host(options);
        ASSERT_NO_FATAL_FAILURE(loadBundle(host));
        if (!a.unknown) {
            EXPECT_EQ(host.describe(), a.status);
            continue;
        }
        ASSERT_EQ(host.describe(), kOfxStatOK);
        // Exactly one log line, carrying the numeric status, and describing in the Filter context
        // still succeeds afterwards.
        EXPECT_EQ(logMessages(home),
                  std::vector<std::string>{"host does not know the GPU render properties "
                                           "(OfxImageEffectPropMetalRenderSupported: OFX status " +
                                           std::to_string(a.status) + "); rendering on the CPU"});
        EXPECT_EQ(host.describeInContext(kFilter), kOfxStatOK);
    }
}

// The texture list is a string choice; a host without that type can't have the effect, and the log
// says why it is missing.
TEST_F(Describe, HostWithoutStringChoicesIsToldAndTheLogSaysWhy) {
    for (OfxStatus status : {kOfxStatErrUnsupported, kOfxStatErrUnknown}) {
        SCOPED_TRACE(status);
        std::filesystem::remove(home.appDir() / "zorvel.log");
        zvhost::Options options;
        // The host refuses the string-choice type with this status: describe succeeds, but
        // describeInContext returns the same status and the log names it.
        options.strChoiceStatus = status;
        zvhost::Host host(options);
        ASSERT_NO_FATAL_FAILURE(loadBundle(host));
        ASSERT_EQ(host.describe(), kOfxStatOK);
        EXPECT_EQ(host.describeInContext(kFilter), status);
        EXPECT_EQ(logMessages(home), std::vector<std::string>{
                                         "host has no string-choice parameters (OfxParamTypeStrChoice, OFX status " +
                                         std::to_string(status) +
                                         "), which the texture list needs; effect not described"});
    }
}

TEST_F(Describe, ClipsAndTheWholeParameterSetInOrder) {
    // Both contexts must give the same clips and the same parameter order.
    for (const char* context : {kFilter, kGeneral}) {
        SCOPED_TRACE(context);
        zvhost::Host host;
        ASSERT_NO_FATAL_FAILURE(describeAll(host, context));

        zvhost::PropView src = host.clipDescriptor(context, "Source");
        EXPECT_EQ(src.strings("OfxImageEffectPropSupportedComponents"), std::vector<std::string>{"OfxImageComponentRGBA"});
        EXPECT_EQ(src.integer("OfxImageEffectPropTemporalClipAccess"), 0);
        EXPECT_EQ(src.integer("OfxImageEffectPropSupportsTiles"), 0);
        EXPECT_EQ(src.integer("OfxImageClipPropIsMask"), 0);
        zvhost::PropView out = host.clipDescriptor(context, "Output");
        EXPECT_EQ(out.strings("OfxImageEffectPropSupportedComponents"), std::vector<std::string>{"OfxImageComponentRGBA"});
        EXPECT_EQ(out.integer("OfxImageEffectPropSupportsTiles"), 0);

        std::vector<std::string> expected = {"refresh", "addLayer"};
        std::vector<std::string> page = {"refresh", "addLayer"};
        for (int n = 1; n <= 8; ++n)
            for (const Row& r : kLayerRows) {
                expected.push_back(nameOf(n, r));
                // The page lists every parameter except groups, in the same order.
                if (std::string(r.type) != kGroup) page.push_back(nameOf(n, r));
            }
        EXPECT_EQ(withoutPages(host, context), expected);
        // 2 + 8 × 32 = 258.
        EXPECT_EQ(expected.size(), 258u);
        EXPECT_EQ(host.paramDescriptor(context, "Controls").strings("OfxParamPropPageChild"), page);
        EXPECT_TRUE(host.errors().empty()) << host.errors().front();
    }
}

TEST_F(Describe, ParentsSecretAnimationAndEvaluationFlags) {
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(describeAll(host));
    // Secret: refresh, each layer's used and textureId, and the main group of layers 2 to 8. Not
    // animating: refresh plus the rows marked notAnimating.
    std::set<std::string> secret = {"refresh"}, still = {"refresh"};
    for (int n = 1; n <= 8; ++n) {
        secret.insert({P(n, "used"), P(n, "textureId")});
        if (n > 1) secret.insert("layer" + std::to_string(n));
        for (const Row& r : kLayerRows) {
            const std::string name = nameOf(n, r);
            if (r.notAnimating) still.insert(name);
            // No parent gives "", an empty parent gives the layer group, e.g. "layer2", and any
            // other parent goes through P with the layer number, e.g. P(2, "tonal").
            std::string parent = !r.parent ? "" : *r.parent ? P(n, r.parent) : "layer" + std::to_string(n);
            EXPECT_EQ(host.paramDescriptor(kFilter, name).str("OfxParamPropParent"), parent) << name;
        }
        // Only layer 1's main group starts open, and the three subgroups are closed on every
        // layer.
        EXPECT_EQ(host.paramDescriptor(kFilter, "layer" + std::to_string(n)).integer("OfxParamPropGroupOpen"), n == 1);
        for (const char* g : {"tonal", "adjust", "transform"})
            EXPECT_EQ(host.paramDescriptor(kFilter, P(n, g)).integer("OfxParamPropGroupOpen"), 0);
    }
    for (const std::string& name : withoutPages(host, kFilter)) {
        zvhost::PropView p = host.paramDescriptor(kFilter, name);
        EXPECT_EQ(p.integer("OfxParamPropSecret"), secret.count(name) ? 1 : 0) << name;
        const std::string type = p.str("OfxParamPropType");
        // Groups and buttons are skipped for the animation check.
        if (type != kGroup && type != kButton) {
            EXPECT_EQ(p.integer("OfxParamPropAnimates"), still.count(name) ? 0 : 1) << name;
        }
        // The flag is checked only where the descriptor has it; parameters ending in "_used" must
        // have it at 0.
        if (p.has("OfxParamPropEvaluateOnChange")) {
            EXPECT_EQ(p.integer("OfxParamPropEvaluateOnChange"), name.ends_with("_used") ? 0 : 1) << name;
        }
    }
    // Checked directly so the test fails if this parameter lacks the property.
    EXPECT_EQ(host.paramDescriptor(kFilter, "layer3_used").integer("OfxParamPropEvaluateOnChange"), 0);
}

TEST_F(Describe, DefaultsAndRanges) {
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(describeAll(host));
    for (int n = 1; n <= 8; ++n) {
        for (const DoubleRow& d : kDoubleRows) {
            SCOPED_TRACE(P(n, d.suffix));
            zvhost::PropView p = host.paramDescriptor(kFilter, P(n, d.suffix));
            EXPECT_DOUBLE_EQ(p.dbl("OfxParamPropDefault"), d.def);
            EXPECT_DOUBLE_EQ(p.dbl("OfxParamPropMin"), d.min);
            EXPECT_DOUBLE_EQ(p.dbl("OfxParamPropMax"), d.max);
            EXPECT_DOUBLE_EQ(p.dbl("OfxParamPropDisplayMin"), d.dmin);
            EXPECT_DOUBLE_EQ(p.dbl("OfxParamPropDisplayMax"), d.dmax);
            EXPECT_DOUBLE_EQ(p.dbl("OfxParamPropIncrement"), d.increment);
            // The English hint is checked here because the fixture's home gives English.
            EXPECT_EQ(p.str("OfxParamPropHint"), d.hintEn);
        }
        auto def = [&](const std::string& s) { return host.paramDescriptor(kFilter, P(n, s)); };
        // Only layer 1 is used by default; the other seven start unused.
        EXPECT_EQ(def("used").integer("OfxParamPropDefault"), n == 1);
        EXPECT_EQ(def("active").integer("OfxParamPropDefault"), 1);
        for (const char* b : {"invert", "flipH", "flipV", "tile"}) EXPECT_EQ(def(b).integer("OfxParamPropDefault"), 0);
        EXPECT_EQ(def("quality").integer("OfxParamPropDefault"), 0);
        // Index 2 of kBlendNames, "Screen".
        EXPECT_EQ(def("blend").integer("OfxParamPropDefault"), 2);
        EXPECT_EQ(def("fit").integer("OfxParamPropDefault"), 0);
        EXPECT_EQ(def("pick").str("OfxParamPropDefault"), "");
        EXPECT_EQ(def("textureId").str("OfxParamPropDefault"), "");
        // Tint defaults to 1, 0.75, 0.45 on every layer.
        EXPECT_EQ(def("tint").dbl("OfxParamPropDefault", 0), 1.0);
        EXPECT_EQ(def("tint").dbl("OfxParamPropDefault", 1), 0.75);
        EXPECT_EQ(def("tint").dbl("OfxParamPropDefault", 2), 0.45);
    }
    EXPECT_EQ(host.paramDescriptor(kFilter, "refresh").integer("OfxParamPropDefault"), 0);
}

TEST_F(Describe, EnglishLabelsEverywhere) {
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(describeAll(host));
    expectAllLabels(host, false);
}

TEST_F(Describe, TextureOptionsFromTheCacheWithCatalogueNames) {
    // Nothing cached: every list is empty and the default stays the empty string.
    {
        zvhost::Host host;
        ASSERT_NO_FATAL_FAILURE(describeAll(host));
        // With an empty cache each layer's texture list has no entries.
        for (int n = 1; n <= 8; ++n) EXPECT_EQ(host.paramDescriptor(kFilter, P(n, "pick")).dimension("OfxParamPropChoiceEnum"), 0);
    }
    // The same id cached twice, an invalid id and a non-texture file exercise deduplication and
    // filtering.
    cacheTexture(home, "old_paper", 0);
    cacheTexture(home, "dust_light_02", 1);
    cacheTexture(home, "dust_light_02", 0);
    cacheTexture(home, "grain_fine", 1);
    cacheTexture(home, "a", 0);  // not a valid id
    writeText(home.appDir() / "cache" / "notes.txt", "x");
    // The catalogue names old_paper and gives grain_fine an empty name.
    writeCatalog(home, R"({"textures":[{"id":"old_paper","name":"Vintage sheet"},{"id":"grain_fine","name":""}]})");

    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(describeAll(host));
    for (int n = 1; n <= 8; ++n) {
        zvhost::PropView pick = host.paramDescriptor(kFilter, P(n, "pick"));
        // Ids are deduplicated and sorted, with the invalid id and the text file left out.
        EXPECT_EQ(pick.strings("OfxParamPropChoiceEnum"),
                  (std::vector<std::string>{"dust_light_02", "grain_fine", "old_paper"}));
        // A catalogue name is used when there is one; otherwise the label comes from the id, e.g.
        // "grain_fine" gives "Grain fine" and "dust_light_02" gives "Dust light 02".
        EXPECT_EQ(pick.strings("OfxParamPropChoiceOption"),
                  (std::vector<std::string>{"Dust light 02", "Grain fine", "Vintage sheet"}));
    }
}

TEST(DescribeLanguage, SpanishFromTheLanguageFile) {
    inFreshProcess([] {
        zvtest::TempHome home;
        // The language file says "es" while LANG says English; the file wins, so every label is
        // Spanish.
        freshHome(home, "es\n");
        setenv("LANG", "en_US.UTF-8", 1);
        zvhost::Host host;
        ASSERT_NO_FATAL_FAILURE(describeAll(host));
        expectAllLabels(host, true);
    });
}

TEST(DescribeLanguage, FileFirstThenTheLocaleEnvironment) {
    const char* const kVars[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    struct Case {
        const char* lang;  // nullptr: no language file
        const char* env[4];  // values of kVars; nullptr: unset
        bool spanish;
    };
    // The file decides first: "en" wins over Spanish variables, "ES" in capitals is not taken as
    // Spanish, and leading spaces are ignored. Without a file the first entry of LANGUAGE decides,
    // then LC_ALL ("C" means English), then LC_MESSAGES, then LANG; nothing set means English.
    const Case cases[] = {
        {"en", {"es", "es_ES.UTF-8", nullptr, "es_ES.UTF-8"}, false},
        {"ES", {nullptr, nullptr, nullptr, "es_ES.UTF-8"}, false},
        {"  es", {nullptr, nullptr, nullptr, "en_GB.UTF-8"}, true},
        {"", {nullptr, nullptr, nullptr, "es_MX.UTF-8"}, true},
        {nullptr, {"es:en", nullptr, nullptr, "en_US.UTF-8"}, true},
        {nullptr, {"en:es", "es_ES.UTF-8", nullptr, "es_ES.UTF-8"}, false},
        {nullptr, {nullptr, "es_AR.UTF-8", nullptr, "en_US.UTF-8"}, true},
        {nullptr, {nullptr, "C", nullptr, "es_ES.UTF-8"}, false},
        {nullptr, {nullptr, nullptr, "es_CL.UTF-8", "en_US.UTF-8"}, true},
        {nullptr, {nullptr, nullptr, nullptr, "es_419.UTF-8"}, true},
        {nullptr, {nullptr, nullptr, nullptr, "en_GB.UTF-8"}, false},
        {nullptr, {nullptr, nullptr, nullptr, nullptr}, false},
    };
    for (const Case& c : cases) {
        std::string trace = std::string("lang=") + (c.lang ? c.lang : "<none>");
        for (int v = 0; v < 4; ++v) trace += std::string(" ") + kVars[v] + "=" + (c.env[v] ? c.env[v] : "<unset>");
        SCOPED_TRACE(trace);
        inFreshProcess([&] {
            zvtest::TempHome home;
            if (c.lang) setLanguage(home, c.lang);
            // Every variable is set or unset on each case, so no value from the test runner's
            // environment affects the result.
            for (int v = 0; v < 4; ++v) c.env[v] ? setenv(kVars[v], c.env[v], 1) : unsetenv(kVars[v]);
            zvhost::Host host;
            ASSERT_NO_FATAL_FAILURE(describeAll(host));
            // One label and the effect description are enough to show which language was picked.
            EXPECT_EQ(host.paramDescriptor(kFilter, "layer1_opacity").str("OfxPropLabel"),
                      c.spanish ? "Opacidad" : "Opacity");
            EXPECT_EQ(host.effectDescriptor().str("OfxPropPluginDescription"),
                      c.spanish ? "Superposición de texturas" : "Texture overlays");
        });
    }
}
