#pragma once
// Composites the prepared layers over a render window: in row bands on the host's threads, or in
// one GPU pass on the host's Metal queue.

#include <string>
#include <vector>

#include <ofx/support.h>
#include <zve/layer.h>
#include <zvg/render_metal.h>

class Processor : public OFX::ImageProcessor {
public:
    using GpuFunction = bool (*)(void* queue, const std::vector<zve::PreparedLayer>& layers, const zvg::Frame& frame,
                                 std::string& err);

    explicit Processor(OFX::ImageEffect& effect) : OFX::ImageProcessor(effect) {}

    void processImagesMetal() override;
    void multiThreadProcessImages(OfxRectI window) override;

    // Ends the render with kOfxStatGPURenderFailed when the window is outside the source or fn fails.
    void gpu(const char* name, void* queue, GpuFunction fn);

    OFX::Image* src = nullptr;
    OfxRectI srcBounds{0, 0, 0, 0};
    const std::vector<zve::PreparedLayer>* layers = nullptr;
};

// The window in the host's image buffers as the GPU path addresses it.
zvg::Frame describeFrame(const OfxRectI& window, const OFX::Image& src, const OFX::Image& dst);
