// Writes the fixture server's sample JPEGs (committed under jpegs/); run again only to change them.
// Usage: make_fixture_jpegs <output folder>

#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Look {
    const char* name;
    uint8_t r, g, b;
    // kind selects the branch in shade; r, g and b are the base colour the shade is added to.
    int kind;  // 0 grain, 1 dust specks, 2 paper fibres, 3 light leak, 4 scratches, 5 halftone
};

constexpr Look kLooks[] = {
    {"grain", 128, 128, 128, 0}, {"dust", 20, 20, 22, 1},   {"paper", 214, 200, 170, 2},
    {"leak", 40, 10, 5, 3},      {"scratch", 30, 30, 30, 4}, {"halftone", 230, 230, 225, 5},
};

// Deterministic noise so the committed files never change on a rebuild.
float noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The hash is masked to 16 bits and divided by 65535, so the result lies in 0..1.
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Returns an offset that write scales by 255 and adds to the base. For grain on a base of 128, s
// lies in -0.15..0.15, about plus or minus 38 levels.
float shade(const Look& look, float u, float v, int x, int y) {
    switch (look.kind) {
        // Halving x and y makes each noise value cover a 2x2 block.
        case 0: return 0.3f * (noise(x / 2, y / 2, 1) - 0.5f);
        case 1: return noise(x / 2, y / 2, 2) > 0.985f ? 1.0f : 0.0f;
        case 2: return 0.15f * std::sin(u * 90.0f + 6.0f * noise(x / 8, y, 3)) + 0.1f * (noise(x, y, 4) - 0.5f);
        case 3: return 1.2f * std::exp(-((u - 0.8f) * (u - 0.8f) + (v - 0.3f) * (v - 0.3f)) * 6.0f);
        case 4: return noise(x / 1, 0, 5) > 0.992f ? 0.8f : 0.05f * (noise(x, y, 6) - 0.5f);
        default: return -0.3f * (1.0f + std::sin(u * 160.0f) * std::sin(v * 90.0f));
    }
}

bool write(const std::string& path, const Look& look, int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel positions map onto a 480x270 grid, so all three sizes show the same pattern.
            // In the 160-wide thumbnail, x=1 maps to 3.
            const float s = shade(look, float(x) / w, float(y) / h, x * 480 / w, y * 270 / h);
            const uint8_t base[3] = {look.r, look.g, look.b};
            for (int c = 0; c < 3; ++c) {
                const float value = base[c] + s * 255.0f;
                // Clamped before narrowing: a light leak can reach 40 + 1.2 x 255, past what
                // uint8_t holds.
                px[(size_t(y) * w + x) * 3 + c] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    // Quality 75; stbi_write_jpg returns 0 on failure.
    return stbi_write_jpg(path.c_str(), w, h, 3, px.data(), 75) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const Look& look : kLooks) {
        const std::string stem = dir + "/" + look.name;
        // Stops at the first file that fails, with exit code 1; wrong usage gives 2.
        if (!write(stem + "_thumb.jpg", look, 160, 90) || !write(stem + "_1080.jpg", look, 240, 135) ||
            !write(stem + "_4k.jpg", look, 480, 270)) {
            std::fprintf(stderr, "cannot write %s\n", stem.c_str());
            return 1;
        }
    }
    return 0;
}
