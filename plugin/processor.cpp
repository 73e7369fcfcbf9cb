#include "processor.h"

#include <algorithm>
#include <atomic>

#include "log.h"

namespace {

constexpr int kGpuFailuresLogged = 20;

// Rows go in groups, a column strip at a time, so the texture lines a strip reads are still
// cached for the group's next row: a whole row of eight turned layers reads more than L2 holds.
// Each turned layer reads a few texels from every texture row its strip crosses; 128 pixels
// keep more of those lines cached than 256 and cost no more per call.
constexpr int kGroupRows = 16;
constexpr int kStripPixels = 128;

std::atomic<int> logged{0};

// Pixels per row; hosts that pad rows to anything but whole pixels are read as unpadded.
int32_t pitchOf(const OFX::Image& image) {
    const int width = image.getBounds().x2 - image.getBounds().x1;
    const int rowBytes = image.getRowBytes();
    if (rowBytes % 16 == 0 && rowBytes >= width * 16) return rowBytes / 16;
    return width;
}

// Each strip of a row starts far from the last one read, where the hardware prefetchers start
// afresh: fetch the row's next strip, source and destination, while this one is composited.
void prefetchPixels(const float* src, const float* dst, int pixels) {
    const auto* s = reinterpret_cast<const char*>(src);
    const auto* d = reinterpret_cast<const char*>(dst);
    for (size_t b = 0; b < static_cast<size_t>(pixels) * 16; b += 64) {
        __builtin_prefetch(s + b, 0, 3);
        __builtin_prefetch(d + b, 1, 3);
    }
}

bool insideOf(const OfxRectI& w, const OfxRectI& b) {
    return w.x1 >= b.x1 && w.y1 >= b.y1 && w.x2 <= b.x2 && w.y2 <= b.y2;
}

}  // namespace

zvg::Frame describeFrame(const OfxRectI& w, const OFX::Image& src, const OFX::Image& dst) {
    const OfxRectI& sb = src.getBounds();
    const OfxRectI& db = dst.getBounds();
    zvg::Frame f;
    f.src = src.getPixelData();
    f.dst = dst.getPixelData();
    f.width = w.x2 - w.x1;
    f.height = w.y2 - w.y1;
    f.offsetX = w.x1 - sb.x1;
    f.offsetY = w.y1 - sb.y1;
    f.srcPitch = pitchOf(src);
    f.dstPitch = pitchOf(dst);
    f.srcStart = f.offsetX + f.offsetY * f.srcPitch;
    f.dstStart = (w.x1 - db.x1) + (w.y1 - db.y1) * f.dstPitch;
    return f;
}

void Processor::processImagesMetal() { gpu("Metal", pMetalCmdQ_, zvg::renderMetal); }

void Processor::gpu(const char* name, void* queue, GpuFunction fn) {
    std::string err;
    if (!insideOf(renderWindow_, srcBounds)) {
        err = "render window outside the source";
    } else if (fn(queue, *layers, describeFrame(renderWindow_, *src, *dstImg_), err)) {
        return;
    }
    if (logged.fetch_add(1) < kGpuFailuresLogged) logf("%s failed: %s", name, err.c_str());
    OFX::throwSuiteStatusException(kOfxStatGPURenderFailed, err);
}

void Processor::multiThreadProcessImages(OfxRectI band) {
    // Never read past the source row, whatever window the host asks for.
    const int x0 = std::max(band.x1, srcBounds.x1);
    const int x1 = std::min(band.x2, srcBounds.x2);
    if (x0 >= x1) return;
    struct Row {
        const float* s;
        float* d;
        int y;
    };
    Row rows[kGroupRows];
    for (int y = band.y1; y < band.y2;) {
        int n = 0;
        bool stop = false;
        for (; y < band.y2 && n < kGroupRows; ++y) {
            if (aborted()) {
                stop = true;
                break;
            }
            const auto* s = static_cast<const float*>(src->getPixelAddress(x0, y));
            auto* d = static_cast<float*>(dstImg_->getPixelAddress(x0, y));
            if (s && d) rows[n++] = {s, d, y - srcBounds.y1};
        }
        for (int xs = x0; xs < x1; xs += kStripPixels) {
            const int xe = std::min(x1, xs + kStripPixels);
            const size_t skip = static_cast<size_t>(xs - x0) * 4;
            const size_t nextSkip = static_cast<size_t>(xe - x0) * 4;
            const int nextPixels = std::min(x1, xe + kStripPixels) - xe;
            for (int k = 0; k < n; ++k) {
                prefetchPixels(rows[k].s + nextSkip, rows[k].d + nextSkip, nextPixels);
                zve::renderRow(*layers, rows[k].s + skip, rows[k].d + skip, rows[k].y, xs - srcBounds.x1,
                               xe - srcBounds.x1);
            }
        }
        if (stop) return;
    }
}
