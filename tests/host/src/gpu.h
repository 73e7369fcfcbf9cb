#pragma once
// OpenCL stand-in for the Metal render path: one context and queue on the first device.

#include <testhost/host.h>

namespace zvhost::gpu {

bool available();
// A cl_command_queue; null when no device is there.
void* queue();
// A cl_mem buffer over the image's rowBytes x height bytes, which must outlive it; null on failure.
void* upload(HostImage& image);
// Brings the buffer's contents back into the image it was made over.
bool download(void* buffer, HostImage& image);
void release(void* buffer);
bool finish();

}  // namespace zvhost::gpu
