/*
 * Checks App::updatePreview. It composites the hovered card's thumbnail, or else the selected
 * one's, over the request's frame using the current blend, fit and opacity, then uploads the RGBA
 * bytes to previewTex; each upload shows in platform.updates. The result is compared with
 * zve::prepareLayer and renderRow computed directly. previewKey lets a call with an unchanged
 * choice skip recomputing. Placements from the request that cannot be drawn must leave the frame
 * showing.
 */
#include <cstdlib>

#include "app_fixture.h"
#include "extreme_params.h"
#include "zve/layer.h"

using namespace zvtest;

namespace {

// A 3 x 2 frame, bottom row first, and a one-texel texture over it.
class PreviewTest : public AppTest {
protected:
    // Both entries get one-texel thumbnails of (200,100,50), and yy proposes Multiply. xx is
    // selected with Normal blend, fit 2 and full opacity. Uploads from startup are cleared so each
    // test counts only its own.
    App& ready(bool withFrame = true) {
        Request r;
        if (withFrame) {
            r.frameW = 3;
            r.frameH = 2;
            r.frame = {0.1f, 0.2f, 0.3f, 1, 0.4f, 0.5f, 0.6f, 1, 0.7f, 0.8f, 0.9f, 1,
                       1.0f, 0.0f, 0.0f, 1, 0.0f, 1.0f, 0.0f, 1, 0.0f, 0.0f, 1.0f, 1};
        }
        App& a = started(std::move(r));
        a.catalog = {entry("xx"), entry("yy")};
        a.catalog[1].blend = "Multiply";
        a.thumbs.clear();
        for (const char* id : {"xx", "yy"}) {
            App::Thumb& t = a.thumbs[id];
            t.texture.width = 1;
            t.texture.height = 1;
            t.texture.pixels = {200, 100, 50};
        }
        a.selected = "xx";
        a.blend = 0;  // Normal
        a.fit = 2;
        a.opacityPct = 100;
        platform.updates.clear();
        return a;
    }
    const std::vector<uint8_t>& lastUpdate() { return platform.updates.back().second.rgba; }
};

TEST_F(PreviewTest, CompositesTheThumbnailOverTheFrameWithTheChoice) {
    App& a = ready();
    // At full opacity with Normal blend, every one of the six pixels becomes the texel with alpha
    // 255.
    a.updatePreview();
    ASSERT_EQ(platform.updates.size(), 1u);
    EXPECT_EQ(platform.updates[0].first, a.previewTex);
    EXPECT_EQ(platform.updates[0].second.w, 3);
    EXPECT_EQ(platform.updates[0].second.h, 2);
    for (size_t px = 0; px < 6; ++px) {
        EXPECT_EQ(lastUpdate()[4 * px + 0], 200) << px;
        EXPECT_EQ(lastUpdate()[4 * px + 1], 100) << px;
        EXPECT_EQ(lastUpdate()[4 * px + 2], 50) << px;
        EXPECT_EQ(lastUpdate()[4 * px + 3], 255) << px;
    }

    // Opacity 0 leaves the frame, top row first.
    a.opacityPct = 0;
    a.updatePreview();
    ASSERT_EQ(platform.updates.size(), 2u);
    EXPECT_EQ(lastUpdate(), rgbaFromFloat(a.request.frame, 3, 2));
    // 255 because the top row's first pixel is the frame's fourth pixel, red 1.0.
    EXPECT_EQ(lastUpdate()[0], 255);

    // Half opacity matches the engine's own composite.
    a.opacityPct = 50;
    a.updatePreview();
    zve::LayerParams p = a.request.params;
    p.blend = 0;
    p.fit = 2;
    p.opacity = 0.5f;
    const std::vector<zve::PreparedLayer> layers{zve::prepareLayer(a.thumbs["xx"].texture, p, 3, 2)};
    std::vector<float> out(3 * 2 * 4);
    // Each row holds 12 floats, three pixels of four channels each. Half opacity puts the top-left
    // red near (255 + 200) / 2, about 227.
    for (int y = 0; y < 2; ++y) zve::renderRow(layers, a.request.frame.data() + y * 12, out.data() + y * 12, y, 0, 3);
    EXPECT_EQ(lastUpdate(), rgbaFromFloat(out, 3, 2));
    EXPECT_NEAR(lastUpdate()[0], (255 + 200) / 2, 1);
}

TEST_F(PreviewTest, RecomputesOnlyWhenItsKeyChanges) {
    App& a = ready();
    a.updatePreview();
    a.updatePreview();
    EXPECT_EQ(platform.updates.size(), 1u);
    // split and scrollToSelected are not part of the key, so changing them uploads nothing.
    a.split = 0.2f;
    a.scrollToSelected = false;
    a.updatePreview();
    EXPECT_EQ(platform.updates.size(), 1u) << "nothing of the composite changed";

    a.blend = 1;
    a.updatePreview();
    a.fit = 0;
    a.updatePreview();
    a.opacityPct = 99.5f;
    a.updatePreview();
    // One upload each for the initial state, blend, fit and opacity. The key joins id, blend, fit
    // and opacity, with opacity printed to six decimals.
    EXPECT_EQ(platform.updates.size(), 4u);
    EXPECT_EQ(a.previewKey, "xx|1|0|99.500000");

    // A hovered card previews with its proposal; leaving it brings the selection back.
    a.hovered = "yy";
    a.updatePreview();
    EXPECT_EQ(a.previewKey, "yy|1|0|99.500000");  // Multiply proposed, fit as requested
    a.hovered.clear();
    a.updatePreview();
    EXPECT_EQ(a.previewKey, "xx|1|0|99.500000");
    // Hovering and leaving upload once each, for six in total.
    EXPECT_EQ(platform.updates.size(), 6u);
}

// request.json may carry placements far outside the declared ranges. The reproducer, made small:
// a thumbnail three times the frame's size, tiled at extreme positions, still covers the frame;
// a placement that cannot be drawn shows the frame alone.
TEST_F(PreviewTest, ExtremePlacementsFromTheRequestPreviewWithoutCrashing) {
    App& a = ready();
    App::Thumb& thumb = a.thumbs["xx"];
    thumb.texture.width = 9;
    thumb.texture.height = 6;
    thumb.texture.pixels.clear();
    for (int i = 0; i < 9 * 6; ++i) thumb.texture.pixels.insert(thumb.texture.pixels.end(), {200, 100, 50});
    const std::vector<uint8_t> texel{200, 100, 50, 255};
    const std::vector<uint8_t> frame = rgbaFromFloat(a.request.frame, 3, 2);
    const zve::LayerParams requested = a.request.params;
    for (const ExtremePlacement& e : extremePlacements()) {
        for (const bool tile : {true, false}) {
            a.request.params = requested;
            a.request.params.tile = tile;
            apply(e, a.request.params);
            // The key holds no request parameter, so it is cleared to force a recompute for each
            // placement.
            a.previewKey.clear();
            a.updatePreview();
            const std::string name = e.name + (tile ? " tiled" : "");
            for (size_t px = 0; px < 6; ++px) {
                const std::vector<uint8_t> got(lastUpdate().begin() + 4 * px, lastUpdate().begin() + 4 * px + 4);
                const std::vector<uint8_t> shown(frame.begin() + 4 * px, frame.begin() + 4 * px + 4);
                // A tiled, placeable layer covers every pixel. Tiled but unplaceable, or off the
                // frame, leaves the frame. Otherwise each pixel may show either.
                if (tile && e.placeable) EXPECT_EQ(got, texel) << name << " pixel " << px;
                else if (tile || e.offFrame) EXPECT_EQ(got, shown) << name << " pixel " << px;
                else EXPECT_TRUE(got == texel || got == shown) << name << " pixel " << px;
            }
        }
    }
}

TEST_F(PreviewTest, NeedsAnEntryAThumbnailAndAFrame) {
    App& a = ready();
    // Without a thumbnail, and with a selection missing from the catalogue, nothing is uploaded
    // and the key stays empty.
    a.thumbs.erase("xx");
    a.updatePreview();
    a.selected = "zz";
    a.updatePreview();
    EXPECT_TRUE(platform.updates.empty());
    EXPECT_EQ(a.previewKey, "");

    // Without a frame there is nothing to composite over, so nothing is uploaded.
    App& b = ready(false);
    b.updatePreview();
    EXPECT_TRUE(platform.updates.empty());
    EXPECT_EQ(b.previewKey, "");
}

}  // namespace
