#pragma once
// Script names and the fixed settings of the effect's per-layer parameters.

#include <array>
#include <string>
#include <string_view>

inline constexpr int kLayers = 8;

// Script name of a per-layer parameter: P(2, "opacity") is "layer3_opacity".
std::string P(int i, std::string_view suffix);
// Script name of a layer's main group: "layer1" to "layer8".
std::string groupName(int i);

struct DoubleSpec {
    const char* suffix;
    const char* en;
    const char* es;
    double def;
    double min, max;
    double displayMin, displayMax;
    const char* hintEn;  // nullptr: no hint
    const char* hintEs;
};

// Indices into kDoubles, in the order the doubles appear on the page.
enum DoubleIndex {
    kOpacity, kProtectShadows, kProtectHighlights, kSoftness, kBlackPoint, kWhitePoint, kGamma,
    kContrast, kSaturation, kTintAmount, kPosX, kPosY, kScale, kRotation, kDoubleCount
};

extern const std::array<DoubleSpec, kDoubleCount> kDoubles;

inline constexpr double kTintDefault[3] = {1.0, 0.75, 0.45};
// The tint is declared without a range. Its components are read as fractions, the engine's unit:
// a tinted layer value far above 1 overflows the blends.
inline constexpr double kTintMin = 0.0, kTintMax = 1.0;
inline constexpr int kBlendDefault = 2;  // Screen
// Options as declared: 1080p and 4K; the engine's blends; fill, fit and stretch.
inline constexpr int kQualityOptions = 2, kBlendOptions = 13, kFitOptions = 3;
