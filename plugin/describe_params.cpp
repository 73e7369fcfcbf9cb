/*
 * Describes the effect's clips and parameters: RGBA Source and Output clips without tiles, and a
 * Controls page with a hidden refresh int, an add-layer button and kLayers identical layer blocks.
 * Each block has an on/off toggle on the page itself and a group holding hidden bookkeeping
 * values, the texture picker, quality, blend, opacity, and tonal, adjustment and transform
 * subgroups. Names are built by P from the layer index and a suffix. Labels pick English or
 * Spanish by gES. Only layer 0 starts with its group open, visible and marked used.
 */
#include <string>
#include <utility>
#include <vector>

#include "factory.h"
#include "lang.h"
#include "log.h"
#include "param_table.h"
#include "pretty_name.h"
#include "zve/blend.h"

namespace {

// All three label lengths get the same text.
void labels(OFX::ParamDescriptor& p, const std::string& en, const std::string& es) {
    const std::string& text = gES ? es : en;
    p.setLabels(text, text, text);
}

// The increment is one hundredth of the display range, so a display range of 0 to 1 gives steps of
// 0.01.
void dbl(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor& page, const OFX::GroupParamDescriptor& parent,
         const std::string& name, const DoubleSpec& s) {
    OFX::DoubleParamDescriptor* p = desc.defineDoubleParam(name);
    labels(*p, s.en, s.es);
    p->setDefault(s.def);
    p->setRange(s.min, s.max);
    p->setDisplayRange(s.displayMin, s.displayMax);
    p->setIncrement((s.displayMax - s.displayMin) / 100);
    // A spec without an English hint gets an empty hint.
    p->setHint(s.hintEn ? tr(s.hintEn, s.hintEs) : "");
    p->setParent(parent);
    page.addChild(*p);
}

// Groups start closed. Unlike dbl and boolean, this does not add the group to the page; only its
// children are added.
OFX::GroupParamDescriptor* group(OFX::ImageEffectDescriptor& desc, const OFX::GroupParamDescriptor& parent,
                                 const std::string& name, const char* en, const char* es) {
    OFX::GroupParamDescriptor* g = desc.defineGroupParam(name);
    labels(*g, en, es);
    g->setOpen(false);
    g->setParent(parent);
    return g;
}

OFX::BooleanParamDescriptor* boolean(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor& page,
                                     const OFX::GroupParamDescriptor& parent, const std::string& name,
                                     const char* en, const char* es) {
    OFX::BooleanParamDescriptor* b = desc.defineBooleanParam(name);
    labels(*b, en, es);
    // New booleans default to off.
    b->setDefault(false);
    b->setParent(parent);
    page.addChild(*b);
    return b;
}

// The texture list needs the host's string-choice type. A host without it refuses the definition,
// the effect can't be described and the host drops it: the log is the only place that says why.
OFX::StrChoiceParamDescriptor* defineTexturePicker(OFX::ImageEffectDescriptor& desc, const std::string& name) {
    try {
        return desc.defineStrChoiceParam(name);
    } catch (const OFX::Exception::Suite& e) {
        // Only these two statuses write the log line; every Suite exception is rethrown either
        // way.
        if (e.status() == kOfxStatErrUnsupported || e.status() == kOfxStatErrUnknown)
            logf("host has no string-choice parameters (%s, OFX status %d), which the texture list needs; "
                 "effect not described",
                 kOfxParamTypeStrChoice, e.status());
        throw;
    }
}

using Textures = std::vector<std::pair<std::string, std::string>>;

void describeLayer(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor& page, int i,
                   const Textures& textures) {
    // Labels number layers from 1, while i counts from 0.
    const std::string n = std::to_string(i + 1);
    const std::string L = tr("Layer ", "Capa ") + n;

    // The toggle has no parent, so it stays visible while the layer's group is hidden.
    OFX::BooleanParamDescriptor* active = desc.defineBooleanParam(P(i, "active"));
    labels(*active, L, L);
    active->setDefault(true);
    active->setHint(tr("Turn this layer on or off.", "Enciende o apaga esta capa."));
    page.addChild(*active);

    OFX::GroupParamDescriptor* main = desc.defineGroupParam(groupName(i));
    labels(*main, L, L);
    main->setOpen(i == 0);

    OFX::BooleanParamDescriptor* used = desc.defineBooleanParam(P(i, "used"));
    labels(*used, "used", "used");
    // True only for layer 0. Hidden, not animated, and changing it does not trigger a re-render.
    used->setDefault(i == 0);
    used->setParent(*main);
    used->setIsSecret(true);
    used->setAnimates(false);
    used->setEvaluateOnChange(false);
    page.addChild(*used);

    OFX::StrChoiceParamDescriptor* pick = defineTexturePicker(desc, P(i, "pick"));
    labels(*pick, "Texture", "Textura");
    pick->setDefault("");
    pick->setParent(*main);
    // The options are the cached (id, name) pairs as they stood when the effect was described.
    for (const auto& [id, name] : textures) pick->appendOption(id, name);
    pick->setAnimates(false);
    pick->setHint(tr("Downloaded textures. Use Choose texture… to browse and download more.",
                     "Texturas descargadas. Usa Elegir textura… para ver y descargar más."));
    page.addChild(*pick);

    OFX::StringParamDescriptor* textureId = desc.defineStringParam(P(i, "textureId"));
    labels(*textureId, "textureId", "textureId");
    textureId->setDefault("");
    textureId->setParent(*main);
    textureId->setAnimates(false);
    textureId->setIsSecret(true);
    page.addChild(*textureId);

    OFX::PushButtonParamDescriptor* choose = desc.definePushButtonParam(P(i, "choose"));
    labels(*choose, "Choose texture…", "Elegir textura…");
    choose->setParent(*main);
    page.addChild(*choose);

    OFX::ChoiceParamDescriptor* quality = desc.defineChoiceParam(P(i, "quality"));
    labels(*quality, "Quality", "Calidad");
    // Index 0 is 1080p.
    quality->setDefault(0);
    quality->setParent(*main);
    quality->appendOption("1080p");
    quality->appendOption("4K");
    quality->setAnimates(false);
    page.addChild(*quality);

    OFX::ChoiceParamDescriptor* blend = desc.defineChoiceParam(P(i, "blend"));
    labels(*blend, "Blend mode", "Modo de fusión");
    blend->setDefault(kBlendDefault);
    blend->setParent(*main);
    // Options are appended in enum order from 0, so an option's index equals its zve::Blend value.
    for (int b = 0; b < kBlendOptions; ++b) blend->appendOption(zve::blendName(zve::Blend(b)));
    blend->setAnimates(false);
    page.addChild(*blend);

    // Opacity sits directly in the layer group; the other doubles go into the subgroups below.
    dbl(desc, page, *main, P(i, "opacity"), kDoubles[kOpacity]);

    OFX::GroupParamDescriptor* tonal = group(desc, *main, P(i, "tonal"), "Tonal range", "Rango tonal");
    for (int d : {kProtectShadows, kProtectHighlights, kSoftness})
        dbl(desc, page, *tonal, P(i, kDoubles[d].suffix), kDoubles[d]);

    OFX::GroupParamDescriptor* adjust =
        group(desc, *main, P(i, "adjust"), "Texture adjustments", "Ajustes de la textura");
    boolean(desc, page, *adjust, P(i, "invert"), "Invert", "Invertir (negativo)");
    for (int d : {kBlackPoint, kWhitePoint, kGamma, kContrast, kSaturation})
        dbl(desc, page, *adjust, P(i, kDoubles[d].suffix), kDoubles[d]);
    OFX::RGBParamDescriptor* tint = desc.defineRGBParam(P(i, "tint"));
    labels(*tint, "Tint", "Tinte");
    tint->setDefault(kTintDefault[0], kTintDefault[1], kTintDefault[2]);
    tint->setParent(*adjust);
    page.addChild(*tint);
    dbl(desc, page, *adjust, P(i, "tintAmount"), kDoubles[kTintAmount]);

    OFX::GroupParamDescriptor* transform = group(desc, *main, P(i, "transform"), "Transform", "Transformación");
    OFX::ChoiceParamDescriptor* fit = desc.defineChoiceParam(P(i, "fit"));
    labels(*fit, "Fit to frame", "Ajuste al cuadro");
    // Index 0 is Fill.
    fit->setDefault(0);
    fit->setParent(*transform);
    fit->appendOption(tr("Fill", "Rellenar"));
    fit->appendOption(tr("Fit", "Ajustar"));
    fit->appendOption(tr("Stretch", "Estirar"));
    fit->setAnimates(false);
    fit->setHint(tr("Fill keeps the texture's proportions and crops what is left over.",
                    "Rellenar conserva la proporción de la textura y recorta lo que sobra."));
    page.addChild(*fit);
    for (int d : {kPosX, kPosY, kScale, kRotation})
        dbl(desc, page, *transform, P(i, kDoubles[d].suffix), kDoubles[d]);
    boolean(desc, page, *transform, P(i, "flipH"), "Flip horizontal", "Voltear horizontal");
    boolean(desc, page, *transform, P(i, "flipV"), "Flip vertical", "Voltear vertical");
    boolean(desc, page, *transform, P(i, "tile"), "Tile", "Mosaico");

    OFX::PushButtonParamDescriptor* remove = desc.definePushButtonParam(P(i, "remove"));
    labels(*remove, "Remove layer", "Quitar capa");
    remove->setParent(*main);
    page.addChild(*remove);

    // Layers after the first start with their whole group hidden.
    if (i > 0) main->setIsSecret(true);
}

}  // namespace

// The context is ignored, so filter and general get the same clips and parameters.
void ZorvelFactory::describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    OFX::ClipDescriptor* source = desc.defineClip("Source");
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setTemporalClipAccess(false);
    source->setSupportsTiles(false);
    source->setIsMask(false);

    OFX::ClipDescriptor* output = desc.defineClip("Output");
    output->addSupportedComponent(OFX::ePixelComponentRGBA);
    output->setSupportsTiles(false);

    OFX::PageParamDescriptor* page = desc.definePageParam("Controls");

    OFX::IntParamDescriptor* refresh = desc.defineIntParam("refresh");
    labels(*refresh, "refresh", "refresh");
    refresh->setDefault(0);
    refresh->setIsSecret(true);
    refresh->setAnimates(false);
    page->addChild(*refresh);

    OFX::PushButtonParamDescriptor* addLayer = desc.definePushButtonParam("addLayer");
    labels(*addLayer, "+ Add layer", "+ Agregar capa");
    page->addChild(*addLayer);

    // The texture list is read once and shared by every layer's picker.
    const Textures textures = cachedTextures();
    for (int i = 0; i < kLayers; ++i) describeLayer(desc, *page, i, textures);
}
