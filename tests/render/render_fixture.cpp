/*
 * Builds the inputs and reference outputs that the render tests compare against. cacheJpeg writes
 * a texture file into the temporary home's cache folder and returns the same image decoded.
 * noiseFrame and untouchedFrame make source and destination frames, and expectedCpu replays the
 * engine's own row renderer over a window to build the reference output. startInstance and
 * useTexture drive the test host, while nonFinite and linesStarting inspect the results and the
 * log. A given seed always gives the same pixels, so a texture can be rebuilt byte for byte.
 */
#include "render_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "image_fixtures.h"
#include "zvc/files.h"

namespace zvrender {

// The file is "ZVX1", then the 32 raw bytes of the SHA-256 of the JPEG, then the JPEG itself.
// Quality 0 names it id_1080.zvx and any other value id_2160.zvx.
zve::Texture cacheJpeg(const zvtest::TempHome& home, const std::string& id, int quality, int w, int h,
                       uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    for (uint8_t& p : pixels) p = uint8_t(rng() & 0xff);
    const std::vector<uint8_t> jpeg = zvtest::encodeJpeg(w, h, 3, pixels);
    const std::string hex = zvc::sha256Hex(jpeg.data(), jpeg.size());
    std::string file = "ZVX1";
    // Each pair of hex digits becomes one byte, for example "a3" becomes 0xa3, so the 64-character
    // digest adds 32 bytes.
    for (size_t i = 0; i < hex.size(); i += 2) file.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    file.append(jpeg.begin(), jpeg.end());
    const auto dir = home.appDir() / "cache";
    std::filesystem::create_directories(dir);
    // Truncating means a second call with the same id replaces the whole file rather than leaving
    // a longer old tail.
    std::ofstream(dir / (id + (quality == 0 ? "_1080.zvx" : "_2160.zvx")), std::ios::binary | std::ios::trunc)
        << file;
    zve::Texture t;
    std::string err;
    // EXPECT rather than ASSERT, because the function returns a value. A failed decode is recorded
    // and an empty texture is returned.
    EXPECT_TRUE(zve::decodeJpeg(jpeg.data(), jpeg.size(), t, err)) << err;
    return t;
}

zvhost::HostImage noiseFrame(const OfxRectI& bounds, int paddingBytes, uint32_t seed) {
    zvhost::HostImage image = zvhost::HostImage::make(bounds, paddingBytes);
    std::mt19937 rng(seed);
    // The range runs below 0 and above 1, so the render is exercised on values outside the unit
    // range.
    std::uniform_real_distribution<float> value(-0.25f, 1.35f);
    for (int y = bounds.y1; y < bounds.y2; ++y)
        for (int x = bounds.x1; x < bounds.x2; ++x)
            for (int c = 0; c < 4; ++c) image.pixel(x, y)[c] = value(rng);
    return image;
}

zvhost::HostImage untouchedFrame(const OfxRectI& bounds, int paddingBytes) {
    zvhost::HostImage image = zvhost::HostImage::make(bounds, paddingBytes);
    // Every float is filled, row padding included, so a comparison can spot any float the render
    // wrote outside its window.
    auto* f = reinterpret_cast<float*>(image.bytes.data());
    std::fill(f, f + image.bytes.size() / sizeof(float), kUntouched);
    return image;
}

zvhost::HostImage expectedCpu(const std::vector<std::pair<const zve::Texture*, zve::LayerParams>>& layers,
                              const zvhost::HostImage& src, zvhost::HostImage out, const OfxRectI& w) {
    const OfxRectI& b = src.bounds;
    std::vector<zve::PreparedLayer> prepared;
    for (const auto& [texture, params] : layers)
        prepared.push_back(zve::prepareLayer(*texture, params, b.x2 - b.x1, b.y2 - b.y1));
    for (int y = w.y1; y < w.y2; ++y)
        zve::renderRow(prepared, src.pixel(w.x1, y), out.pixel(w.x1, y), y - b.y1, w.x1 - b.x1, w.x2 - b.x1);
    return out;
}

void startInstance(zvhost::Host& host) {
    // The ASSERTs only leave this void function; callers need ASSERT_NO_FATAL_FAILURE to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(zvplug::describeAll(host));
    ASSERT_EQ(host.createInstance(zvplug::kFilter), kOfxStatOK);
}

void useTexture(zvhost::Host& host, int layer, const std::string& id) {
    host.setValue(zvplug::P(layer, "used"), 1);
    host.setValue(zvplug::P(layer, "textureId"), id);
}

Values hostValues(const zvtest::ExtremePlacement& e, bool tile) {
    Values values{{"tile", tile ? 1 : 0}};
    for (const auto& [suffix, value] : e.host) values.emplace_back(suffix, value);
    return values;
}

size_t nonFinite(const zvhost::HostImage& image) {
    size_t n = 0;
    const auto* f = reinterpret_cast<const float*>(image.bytes.data());
    // Counts every float in the buffer, padding included.
    for (size_t i = 0; i < image.bytes.size() / sizeof(float); ++i) n += !std::isfinite(f[i]);
    return n;
}

std::vector<std::string> linesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

}  // namespace zvrender
