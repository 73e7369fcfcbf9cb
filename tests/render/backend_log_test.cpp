// The backend log line belongs to the first render of a process, so this runs alone in its own program.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

// The sequence CPU, CPU, Metal, Metal, CPU must log one line for the first render and one at each
// change of backend, three in all; without a GPU the Metal renders are skipped, leaving three CPU
// renders and a single line.
TEST(BackendLog, OneLinePerChangeStartingWithTheFirstRender) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    const OfxRectI frame{0, 0, 16, 16};
    host.setSourceImage(zvrender::noiseFrame(frame, 0, 1));
    host.setOutputImage(zvrender::untouchedFrame(frame));
    const bool gpu = zvhost::Host::gpuAvailable();
    const zvhost::Gpu sequence[] = {zvhost::Gpu::None, zvhost::Gpu::None, zvhost::Gpu::Metal, zvhost::Gpu::Metal,
                                    zvhost::Gpu::None};
    for (zvhost::Gpu mode : sequence) {
        if (mode == zvhost::Gpu::Metal && !gpu) continue;
        EXPECT_EQ(host.render(0, frame, mode, false).status, kOfxStatOK);
    }
    const std::vector<std::string> want =
        gpu ? std::vector<std::string>{"rendering with CPU", "rendering with Metal", "rendering with CPU"}
            : std::vector<std::string>{"rendering with CPU"};
    EXPECT_EQ(zvrender::linesStarting(zvplug::logMessages(home), "rendering with"), want);
}

}  // namespace
