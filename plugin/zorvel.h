#pragma once
// The effect instance: eight layer records over the host's parameters, their titles, texture lists,
// quality options and the missing-texture warning.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <ofx/support.h>
#include <zve/texture.h>

#include "param_table.h"

class Zorvel : public OFX::ImageEffect {
public:
    struct Layer {
        OFX::GroupParam* group = nullptr;
        OFX::GroupParam* tonalGroup = nullptr;
        OFX::GroupParam* adjustGroup = nullptr;
        OFX::GroupParam* transformGroup = nullptr;
        OFX::BooleanParam* used = nullptr;
        OFX::BooleanParam* active = nullptr;
        OFX::BooleanParam* invert = nullptr;
        OFX::BooleanParam* flipH = nullptr;
        OFX::BooleanParam* flipV = nullptr;
        OFX::BooleanParam* tile = nullptr;
        OFX::StringParam* textureId = nullptr;
        OFX::StrChoiceParam* pick = nullptr;
        OFX::PushButtonParam* choose = nullptr;
        OFX::PushButtonParam* remove = nullptr;
        OFX::ChoiceParam* quality = nullptr;
        OFX::ChoiceParam* blend = nullptr;
        OFX::ChoiceParam* fit = nullptr;
        OFX::DoubleParam* opacity = nullptr;
        OFX::DoubleParam* protectShadows = nullptr;
        OFX::DoubleParam* protectHighlights = nullptr;
        OFX::DoubleParam* softness = nullptr;
        OFX::DoubleParam* blackPoint = nullptr;
        OFX::DoubleParam* whitePoint = nullptr;
        OFX::DoubleParam* gamma = nullptr;
        OFX::DoubleParam* contrast = nullptr;
        OFX::DoubleParam* saturation = nullptr;
        OFX::DoubleParam* tintAmount = nullptr;
        OFX::DoubleParam* posX = nullptr;
        OFX::DoubleParam* posY = nullptr;
        OFX::DoubleParam* scale = nullptr;
        OFX::DoubleParam* rotation = nullptr;
        OFX::RGBParam* tint = nullptr;
        // Shown and hidden together: every parameter of the layer but used and textureId.
        std::vector<OFX::Param*> params;

        // The doubles in the order of kDoubles.
        std::array<OFX::DoubleParam*, kDoubleCount> doubles() const;
    };

    explicit Zorvel(OfxImageEffectHandle handle);
    ~Zorvel() override = default;

    void render(const OFX::RenderArguments& args) override;
    bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& identityClip, double& identityTime) override;
    // Whether layer index i contributes at t; a missing texture file still counts.
    bool effective(int i, double t) const;
    // The layer's settings at t in engine units.
    static zve::LayerParams readParams(const Layer& layer, double t);
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;

    void refreshPickOptions();
    void refreshAll(double t);
    void updateTitle(int i, double t);
    void refreshMissingWarning();
    void syncQualityOptions(Layer& layer, const std::string& id);
    void useAvailableQuality(Layer& layer);
    void resetLayer(Layer& layer);
    // (id, quality) of every texture that a used layer lacks, in layer order.
    std::vector<std::pair<std::string, int>> missingTextures();

    // One explorer session for layer index i; blocks until the explorer has ended.
    void talkToExplorer(int i, double t);
    // The Source frame at t as frame.rgb; w and h are its size, valid only on true.
    bool writeFrame(const std::filesystem::path& path, double t, int& w, int& h);
    // Applies the text of result.json to layer index i; problems go to the log only.
    void applyResult(int i, double t, const std::string& text);

    OFX::Clip* output = nullptr;
    OFX::Clip* source = nullptr;
    OFX::IntParam* refresh = nullptr;
    std::array<Layer, kLayers> layers;
    // undecodableCount() when the missing-texture warning was last built.
    std::atomic<uint64_t> undecodableShown{0};

private:
    void init();
    void fetchLayer(int i);
    void addLayer(double t);
};

// Whether the cache file of the id at that quality exists and has not failed to decode; false for
// an invalid id.
bool inCache(const std::string& id, int quality);
