// Windows through the GPU path on the first OpenCL device (PoCL runs it on the CPU here); each
// iteration waits for the queue.
//   renderWindow: one 3840 x 2160 window with 1 and 8 layers.
//   renderAfterChange: one 640 x 360 layer whose animated values change before every render, as in
//   playback; a change that needs a new kernel shows as a compile in every iteration.

#include <CL/cl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "noise_texture.h"
#include "zve/layer.h"
#include "zvg/render_metal.h"

namespace {

// A context and queue on the first device, with a source and a destination frame.
struct ClFrame {
    ClFrame(int32_t w, int32_t h) {
        cl_platform_id platform = nullptr;
        if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
            clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) != CL_SUCCESS)
            return;
        cl_int rc = CL_SUCCESS;
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &rc);
        queue = clCreateCommandQueue(context, device, 0, &rc);
        const size_t bytes = static_cast<size_t>(w) * h * 16;
        std::vector<float> pixels(bytes / 4, 0.5f);
        src = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, pixels.data(), &rc);
        dst = clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, nullptr, &rc);
        frame.src = src;
        frame.dst = dst;
        frame.width = frame.srcPitch = frame.dstPitch = w;
        frame.height = h;
    }
    ~ClFrame() {
        if (dst) clReleaseMemObject(dst);
        if (src) clReleaseMemObject(src);
        if (queue) clReleaseCommandQueue(queue);
        if (context) clReleaseContext(context);
    }
    ClFrame(const ClFrame&) = delete;
    ClFrame& operator=(const ClFrame&) = delete;

    // Renders and waits; false with the reason handed to the benchmark.
    bool render(benchmark::State& state, const std::vector<zve::PreparedLayer>& layers) {
        std::string err;
        if (!zvg::renderMetal(queue, layers, frame, err)) {
            state.SkipWithError(err.c_str());
            return false;
        }
        clFinish(queue);
        return true;
    }

    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    cl_mem src = nullptr, dst = nullptr;
    zvg::Frame frame;
};

void renderWindow(benchmark::State& state) {
    constexpr int32_t kW = 3840, kH = 2160;
    ClFrame cl(kW, kH);
    if (!cl.queue) return state.SkipWithError("no OpenCL device");

    const auto count = static_cast<size_t>(state.range(0));
    std::vector<zve::Texture> textures;
    for (size_t i = 0; i < count; ++i) textures.push_back(zvtest::noiseTexture(1920, 1080, static_cast<uint32_t>(i)));
    std::vector<zve::PreparedLayer> layers;
    for (size_t i = 0; i < count; ++i) {
        zve::LayerParams p;
        p.blend = static_cast<int32_t>(i % 13);
        p.gamma = i % 2 ? 1.8f : 1.0f;  // table and line paths
        p.rotation = 3.0f * static_cast<float>(i);
        p.tile = i % 3 == 0;
        layers.push_back(zve::prepareLayer(textures[i], p, kW, kH));
    }

    // The first render compiles the kernel and uploads the textures; time the steady state.
    if (!cl.render(state, layers)) return;
    for (auto _ : state)
        if (!cl.render(state, layers)) break;
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void renderAfterChange(benchmark::State& state) {
    constexpr int32_t kW = 640, kH = 360;
    ClFrame cl(kW, kH);
    if (!cl.queue) return state.SkipWithError("no OpenCL device");
    const zve::Texture texture = zvtest::noiseTexture(kW, kH, 1);
    // Each iteration turns one of five values on or off (a Gray code over 32 settings, more than
    // the pipelines kept).
    uint32_t step = 0;
    const auto layers = [&] {
        const uint32_t settings = step ^ step >> 1;
        zve::LayerParams p;
        p.saturation = settings & 1 ? 0.5f : 1.0f;
        p.tintAmount = settings & 2 ? 0.3f : 0.0f;
        p.protectShadows = settings & 4 ? 0.2f : 0.0f;
        p.protectHighlights = settings & 8 ? 0.3f : 0.0f;
        p.gamma = settings & 16 ? 2.0f : 1.0f;
        return std::vector<zve::PreparedLayer>{zve::prepareLayer(texture, p, kW, kH)};
    };

    if (!cl.render(state, layers())) return;
    for (auto _ : state) {
        ++step;
        if (!cl.render(state, layers())) break;
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

BENCHMARK(renderWindow)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderAfterChange)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // PoCL keeps compiled kernels under the home folder unless told otherwise.
    setenv("POCL_CACHE_DIR", ZV_POCL_CACHE, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
