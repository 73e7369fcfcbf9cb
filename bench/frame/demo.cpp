// Renders a sample frame with two texture layers through the bundle in the test host, on the CPU and
// on the GPU path, and writes the results as PNG files. HOME must point at a throw-away folder.
//   zorvel_render_demo <bundle> <output folder>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "render_fixture.h"

namespace {

using zvplug::P;

constexpr OfxRectI kFrame{0, 0, 960, 540};

// Sky above a dark ground with a bright disc: shadows, midtones and highlights for the layers to act on.
zvhost::HostImage sampleFrame() {
    zvhost::HostImage image = zvhost::HostImage::make(kFrame);
    for (int y = 0; y < kFrame.y2; ++y)
        for (int x = 0; x < kFrame.x2; ++x) {
            const float u = float(x) / float(kFrame.x2), v = float(y) / float(kFrame.y2);
            const bool sun = std::hypot(u - 0.7f, v - 0.7f) < 0.1f;
            float* p = image.pixel(x, y);
            p[0] = sun ? 1.0f : v > 0.35f ? 0.25f + 0.4f * v : 0.08f + 0.1f * u;
            p[1] = sun ? 0.95f : v > 0.35f ? 0.35f + 0.4f * v : 0.06f + 0.08f * u;
            p[2] = sun ? 0.8f : v > 0.35f ? 0.6f + 0.3f * v : 0.05f;
            p[3] = 1.0f;
        }
    return image;
}

bool writePng(const zvhost::HostImage& image, const std::filesystem::path& path) {
    const int w = image.bounds.x2 - image.bounds.x1, h = image.bounds.y2 - image.bounds.y1;
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(w) * size_t(h) * 3);
    for (int y = image.bounds.y2 - 1; y >= image.bounds.y1; --y)
        for (int x = image.bounds.x1; x < image.bounds.x2; ++x)
            for (int c = 0; c < 3; ++c) rgb.push_back(uint8_t(std::clamp(image.pixel(x, y)[c], 0.0f, 1.0f) * 255.0f + 0.5f));
    const std::vector<uint8_t> png = zvtest::encodePng(w, h, 3, rgb);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

bool renderTo(zvhost::Host& host, zvhost::Gpu gpu, const std::filesystem::path& path) {
    host.setOutputImage(zvhost::HostImage::make(kFrame));
    const zvhost::RenderResult r = host.render(0, kFrame, gpu, false);
    if (r.status != kOfxStatOK) {
        std::cerr << "render failed with status " << r.status << "\n";
        return false;
    }
    if (!writePng(host.outputImage(), path)) {
        std::cerr << "can't write " << path << "\n";
        return false;
    }
    std::cout << path.string() << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zorvel_render_demo <bundle> <output folder>\n";
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    zvtest::TempHome home;
    zvrender::cacheJpeg(home, "demo_grain", 0, 1920, 1080, 1);
    zvrender::cacheJpeg(home, "demo_mottle", 0, 64, 36, 2);

    zvhost::Host host;
    std::string error;
    if (!host.load(argv[1], error) || host.describe() != kOfxStatOK ||
        host.describeInContext(zvplug::kFilter) != kOfxStatOK || host.createInstance(zvplug::kFilter) != kOfxStatOK) {
        std::cerr << "can't load the bundle: " << error << "\n";
        return 1;
    }
    // Layer 1: fine grain screened over the frame. Layer 2: a coarse mottle multiplied in, kept off the shadows.
    zvrender::useTexture(host, 1, "demo_grain");
    host.setValue(P(1, "opacity"), 35.0);
    zvrender::useTexture(host, 2, "demo_mottle");
    host.setValue(P(2, "blend"), 1);
    host.setValue(P(2, "saturation"), 0.0);
    host.setValue(P(2, "tintAmount"), 60.0);
    host.setValue(P(2, "protectShadows"), 30.0);
    host.setValue(P(2, "rotation"), 12.0);
    const zvhost::HostImage source = sampleFrame();
    host.setSourceImage(source);

    if (!writePng(source, out / "source.png")) return 1;
    std::cout << (out / "source.png").string() << "\n";
    if (!renderTo(host, zvhost::Gpu::None, out / "cpu.png")) return 1;
    if (!zvhost::Host::gpuAvailable()) {
        std::cerr << "no OpenCL device: the GPU path was not rendered\n";
        return 1;
    }
    return renderTo(host, zvhost::Gpu::Metal, out / "gpu.png") ? 0 : 1;
}
