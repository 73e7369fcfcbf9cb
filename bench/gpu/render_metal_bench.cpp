// One 3840 x 2160 window through the GPU path on the first OpenCL device (PoCL runs it on
// the CPU here), with 1 and 8 layers; each iteration waits for the queue.

#include <CL/cl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "noise_texture.h"
#include "zve/layer.h"
#include "zvg/render_metal.h"

namespace {

constexpr int32_t kW = 3840, kH = 2160;

void renderWindow(benchmark::State& state) {
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) != CL_SUCCESS) {
        state.SkipWithError("no OpenCL device");
        return;
    }
    cl_int rc = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &rc);
    cl_command_queue queue = clCreateCommandQueue(context, device, 0, &rc);
    const size_t bytes = static_cast<size_t>(kW) * kH * 16;
    std::vector<float> pixels(bytes / 4, 0.5f);
    cl_mem src = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, pixels.data(), &rc);
    cl_mem dst = clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, nullptr, &rc);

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

    zvg::Frame frame;
    frame.src = src;
    frame.dst = dst;
    frame.width = frame.srcPitch = frame.dstPitch = kW;
    frame.height = kH;
    // The first render compiles the kernel and uploads the textures; time the steady state.
    std::string err;
    if (!zvg::renderMetal(queue, layers, frame, err)) state.SkipWithError(err.c_str());
    clFinish(queue);
    for (auto _ : state) {
        if (!zvg::renderMetal(queue, layers, frame, err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        clFinish(queue);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);

    clReleaseMemObject(dst);
    clReleaseMemObject(src);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
}

BENCHMARK(renderWindow)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // PoCL keeps compiled kernels under the home folder unless told otherwise.
    setenv("POCL_CACHE_DIR", ZV_POCL_CACHE, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
