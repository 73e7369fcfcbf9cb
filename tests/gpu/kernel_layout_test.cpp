// The layer record as the device compiler lays it out must match the host's byte for byte.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "cl_queue.h"
#include "zvg/gpu_layer.h"
#include "zvg/kernel_source.h"

namespace {

// One member of the layer record: the name must be spelled the same in zvg::GpuLayer and in the
// device's ZvLayer, because it is pasted into the probe kernel's source.
struct Field {
    const char* name;
    size_t hostOffset;
};

// The order here fixes the output slots: entry i is written by the kernel to out[i + 1], with
// out[0] holding the record's size.
const Field kFields[] = {
    {"ux", offsetof(zvg::GpuLayer, ux)},
    {"uy", offsetof(zvg::GpuLayer, uy)},
    {"u0", offsetof(zvg::GpuLayer, u0)},
    {"vx", offsetof(zvg::GpuLayer, vx)},
    {"vy", offsetof(zvg::GpuLayer, vy)},
    {"v0", offsetof(zvg::GpuLayer, v0)},
    {"opacity", offsetof(zvg::GpuLayer, opacity)},
    {"protectShadows", offsetof(zvg::GpuLayer, protectShadows)},
    {"protectHighlights", offsetof(zvg::GpuLayer, protectHighlights)},
    {"softness", offsetof(zvg::GpuLayer, softness)},
    {"saturation", offsetof(zvg::GpuLayer, saturation)},
    {"tintAmount", offsetof(zvg::GpuLayer, tintAmount)},
    {"tintR", offsetof(zvg::GpuLayer, tintR)},
    {"tintG", offsetof(zvg::GpuLayer, tintG)},
    {"tintB", offsetof(zvg::GpuLayer, tintB)},
    {"toneMul", offsetof(zvg::GpuLayer, toneMul)},
    {"toneAdd", offsetof(zvg::GpuLayer, toneAdd)},
    {"conMul", offsetof(zvg::GpuLayer, conMul)},
    {"conAdd", offsetof(zvg::GpuLayer, conAdd)},
    {"w", offsetof(zvg::GpuLayer, w)},
    {"h", offsetof(zvg::GpuLayer, h)},
    {"blend", offsetof(zvg::GpuLayer, blend)},
    {"tile", offsetof(zvg::GpuLayer, tile)},
    {"useLut", offsetof(zvg::GpuLayer, useLut)},
    {"lut", offsetof(zvg::GpuLayer, lut)},
};
// Sizes both the device output buffer and the host array the results are read into.
constexpr size_t kCount = std::size(kFields);

// A kernel over the real preamble and record that writes sizeof(ZvLayer) and each offset.
std::string probeSource() {
    // The preamble and record text come first so that ZvLayer is declared before the probe kernel
    // uses it. Offsets are taken as char pointer differences from the record's start, and the
    // kernel reads no field's value.
    std::string s = std::string(zvg::kKernelPreamble) + zvg::kKernelRecord +
                    "__kernel void probe(__global const ZvLayer* L, __global long* out) {\n"
                    "    __global const char* base = (__global const char*)L;\n"
                    "    out[0] = (long)sizeof(ZvLayer);\n";
    // For i = 0 this appends "out[1] = (long)((__global const char*)&L->ux - base);".
    for (size_t i = 0; i < kCount; ++i)
        s += "    out[" + std::to_string(i + 1) + "] = (long)((__global const char*)&L->" + kFields[i].name +
             " - base);\n";
    return s + "}\n";
}

TEST(KernelLayout, DeviceRecordMatchesHostRecord) {
    zvtest::ClQueue cl;
    ASSERT_NE(cl.queue, nullptr);
    const std::string source = probeSource();
    const char* text = source.c_str();
    cl_int rc = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(cl.context, 1, &text, nullptr, &rc);
    // A build failure here means the record text itself does not compile, or a name in kFields has
    // no member in ZvLayer.
    ASSERT_EQ(clBuildProgram(program, 1, &cl.device, "", nullptr, nullptr), CL_SUCCESS);
    cl_kernel kernel = clCreateKernel(program, "probe", &rc);
    ASSERT_EQ(rc, CL_SUCCESS);

    // Never written: the kernel only takes addresses inside it, so its contents do not matter, but
    // it must exist to be passed as argument 0.
    zvtest::ClBuffer record(
        clCreateBuffer(cl.context, CL_MEM_READ_ONLY, sizeof(zvg::GpuLayer), nullptr, &rc));
    zvtest::ClBuffer out(
        clCreateBuffer(cl.context, CL_MEM_WRITE_ONLY, (kCount + 1) * sizeof(cl_long), nullptr, &rc));
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &record.mem);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &out.mem);
    // A single work item, global and local size 1, is enough since the kernel writes every slot
    // itself.
    const size_t one = 1;
    ASSERT_EQ(clEnqueueNDRangeKernel(cl.queue, kernel, 1, nullptr, &one, &one, 0, nullptr, nullptr),
              CL_SUCCESS);
    cl_long got[kCount + 1] = {};
    // A blocking read (CL_TRUE), so got is filled before the checks below.
    ASSERT_EQ(clEnqueueReadBuffer(cl.queue, out.mem, CL_TRUE, 0, sizeof got, got, 0, nullptr, nullptr),
              CL_SUCCESS);
    // Released only on the passing path; a failed ASSERT above returns before this.
    clReleaseKernel(kernel);
    clReleaseProgram(program);

    // A size mismatch with every offset matching means the two sides differ only in trailing
    // padding.
    EXPECT_EQ(got[0], static_cast<cl_long>(sizeof(zvg::GpuLayer)));
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(got[i + 1], static_cast<cl_long>(kFields[i].hostOffset)) << kFields[i].name;
}

}  // namespace
