// frame.rgb: 480 wide, nearest-pixel, bottom row first; and when there is no frame to hand.

#include <cmath>
#include <limits>

#include "handoff_fixture.h"

namespace zvhand {
namespace {

// A source size and the frame height expected once it is scaled to 480 columns.
struct FrameCase {
    const char* name;
    OfxRectI bounds;
    // Traced from the cases, the height is rounded and at least 1 (1080 * 480 / 1920 = 270, 10 *
    // 480 / 1000 = 4.8 gives 5, 1 * 480 / 3000 = 0.16 gives 1), and a tall source is cut to 2048
    // rows (1000 * 480 / 100 = 4800).
    int height;
};

class FrameSizeTest : public HandoffTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameSizeTest, ScalesToTheWidthAndSamplesTheNearestPixel) {
    const FrameCase& c = GetParam();
    host.setSourceImage(pattern(c.bounds));
    recordSession();
    choose(1);

    EXPECT_EQ(request()["frameW"], 480);
    EXPECT_EQ(request()["frameH"], c.height);
    const std::string rgb = frame();
    // Three bytes per pixel with no row padding: 480 * height * 3.
    ASSERT_EQ(rgb.size(), size_t(480) * size_t(c.height) * 3);
    const long w = c.bounds.x2 - c.bounds.x1, h = c.bounds.y2 - c.bounds.y1;
    int wrong = 0;
    // Checking stops after five wrong pixels so a broken scale does not flood the output.
    for (int i = 0; i < c.height && wrong < 5; ++i)
        for (int j = 0; j < 480 && wrong < 5; ++j) {
            // Nearest pixel by integer division from the source's corner: for hd, column 1 reads
            // source x 1 * 1920 / 480 = 4; file row 0 reads y1, the bottom row.
            const long x = c.bounds.x1 + j * w / 480, y = c.bounds.y1 + i * h / c.height;
            const unsigned char* px = reinterpret_cast<const unsigned char*>(rgb.data()) + (size_t(i) * 480 + j) * 3;
            // The pattern's bytes identify the source pixel: x % 256, y % 256 and (x + y) % 256.
            if (px[0] != x % 256 || px[1] != y % 256 || px[2] != (x + y) % 256) {
                ADD_FAILURE() << "file pixel " << j << "," << i << " is not source pixel " << x << "," << y;
                ++wrong;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Sources, FrameSizeTest,
                         ::testing::Values(FrameCase{"hd", {0, 0, 1920, 1080}, 270},
                                           FrameCase{"dci4k", {0, 0, 4096, 2160}, 253},  // 253.125
                                           FrameCase{"strip", {0, 0, 1000, 10}, 5},
                                           FrameCase{"tall", {0, 0, 100, 1000}, 2048},  // cut, squeezed
                                           FrameCase{"narrowOffset", {100, 50, 340, 150}, 200},
                                           FrameCase{"thinLine", {0, 0, 3000, 1}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandoffTest, NarrowSourceRepeatsEachColumnTwice) {
    // 240 columns stretched to 480, so file column j reads source column j * 240 / 480 = j / 2,
    // and the height becomes 10 * 480 / 240 = 20.
    host.setSourceImage(pattern({0, 0, 240, 10}));
    recordSession();
    choose(1);
    const std::string rgb = frame();
    ASSERT_EQ(rgb.size(), size_t(480) * 20 * 3);
    // Each even column's three bytes must repeat in the odd column after it.
    for (int j = 0; j < 480; j += 2) ASSERT_EQ(rgb.substr(size_t(j) * 3, 6), rgb.substr(size_t(j) * 3, 3) + rgb.substr(size_t(j) * 3, 3));
}

TEST_F(HandoffTest, ComponentsAreClampedAndRounded) {
    // Expected conversion: clamp to 0..1, scale by 255 and round, so 0.5 gives 127.5 and then 128,
    // 1/255 gives 1, 0.998 gives 254.49 and then 254, and NaN gives 0.
    const float values[] = {-0.5f, 0.0f, 0.5f, 1.0f, 1.7f, std::numeric_limits<float>::quiet_NaN(),
                            1.0f / 255.0f, 0.998f};
    const unsigned char bytes[] = {0, 0, 128, 255, 255, 0, 1, 254};
    zvhost::HostImage image = zvhost::HostImage::make({0, 0, 480, 1});
    // Green takes the values in reverse order, so each value is also checked in another column.
    for (int x = 0; x < 8; ++x) {
        image.pixel(x, 0)[0] = values[x];
        image.pixel(x, 0)[1] = values[7 - x];
        image.pixel(x, 0)[2] = values[x];
    }
    host.setSourceImage(image);
    recordSession();
    choose(1);
    const std::string rgb = frame();
    // The source is already 480 wide and one row high, so no scaling happens and column x holds
    // value x.
    ASSERT_EQ(rgb.size(), 480u * 3);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(static_cast<unsigned char>(rgb[size_t(x) * 3]), bytes[x]) << "value " << values[x];
        EXPECT_EQ(static_cast<unsigned char>(rgb[size_t(x) * 3 + 1]), bytes[7 - x]);
        EXPECT_EQ(static_cast<unsigned char>(rgb[size_t(x) * 3 + 2]), bytes[x]);
    }
}

// A way to take away the usable frame, and the log lines expected before the session closes.
struct NoFrameCase {
    const char* name;
    void (*prepare)(zvhost::Host&);
    std::vector<std::string> log;
};

class NoFrameTest : public HandoffTest, public ::testing::WithParamInterface<NoFrameCase> {};

// Without a frame the explorer still opens; the request simply carries no frame size.
TEST_P(NoFrameTest, SessionGoesOnWithoutAFrame) {
    GetParam().prepare(host);
    recordSession();
    choose(1);
    const auto lines = recordLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("file request.json ", 0), 0u) << lines.back();
    // The line before request.json must not list a file, so frame.rgb was not written.
    EXPECT_EQ(lines[lines.size() - 2].rfind("file ", 0), std::string::npos) << "only request.json is in the folder";
    EXPECT_FALSE(request().contains("frameW"));
    EXPECT_FALSE(request().contains("frameH"));
    std::vector<std::string> log = GetParam().log;
    // No result is answered, so every case ends with the session closing.
    log.push_back("explorer layer=1 closed");
    EXPECT_EQ(sessionLog(), log);
    EXPECT_TRUE(host.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, NoFrameTest,
    ::testing::Values(
        NoFrameCase{"noImage", [](zvhost::Host& h) { h.removeSourceImage(); }, {}},
        NoFrameCase{"notAddressable",
                    [](zvhost::Host& h) {
                        zvhost::HostImage image = zvhost::HostImage::make({0, 0, 64, 36});
                        // A frame not marked addressable is skipped with a log line saying it is
                        // not in CPU memory.
                        image.addressable = false;
                        h.setSourceImage(image);
                    },
                    {"preview frame not in CPU memory"}},
        NoFrameCase{"bytes",
                    [](zvhost::Host& h) {
                        zvhost::HostImage image = zvhost::HostImage::make({0, 0, 64, 36});
                        // A byte-depth source also gives no frame, but this case expects no log
                        // line for it.
                        image.depth = "OfxBitDepthByte";
                        h.setSourceImage(image);
                    },
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zvhand
