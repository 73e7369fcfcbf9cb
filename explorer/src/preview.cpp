/*
 * Renders the hovered card, or else the selected one, over the host's frame with the layer engine,
 * and uploads the result to previewTex. A new render happens only when the id, blend, fit or
 * opacity differ from the last one, tracked as a string key.
 */
#include <cstdio>

#include "app/app.h"
#include "zve/layer.h"

void App::updatePreview() {
    const std::string& id = hovered.empty() ? selected : hovered;
    const TextureInfo* entry = find(id);
    auto thumb = thumbs.find(id);
    // Nothing is rendered and previewKey is left alone, so the render happens on a later frame
    // once the thumbnail or frame is present.
    if (!entry || thumb == thumbs.end() || request.frameW == 0) return;

    int b = blend, f = fit;
    // A hovered card previews as it would be proposed.
    if (id != selected) proposal(*entry, b, f);
    zve::LayerParams params = request.params;
    params.blend = b;
    params.fit = f;
    params.opacity = opacityPct / 100.0f;

    char pct[64];
    // %f keeps six decimals, so even small slider moves change the key, for example
    // id|3|0|75.000000.
    std::snprintf(pct, sizeof pct, "%f", static_cast<double>(opacityPct));
    std::string key = id + "|" + std::to_string(b) + "|" + std::to_string(f) + "|" + pct;
    if (key == previewKey) return;
    previewKey = std::move(key);

    const int32_t W = request.frameW, H = request.frameH;
    const size_t rowFloats = size_t(W) * 4;
    std::vector<float> out(rowFloats * size_t(H), 0.0f);
    const std::vector<zve::PreparedLayer> layers{zve::prepareLayer(thumb->second.texture, params, W, H)};
    for (int32_t y = 0; y < H; ++y) {
        // Each frame row is combined with the layer into the same row of out.
        zve::renderRow(layers, request.frame.data() + y * rowFloats, out.data() + y * rowFloats, y, 0, W);
    }
    // Converted to bytes and flipped vertically by rgbaFromFloat.
    const std::vector<uint8_t> rgba = rgbaFromFloat(out, W, H);
    platform.updateTexture(previewTex, W, H, rgba.data());
}
