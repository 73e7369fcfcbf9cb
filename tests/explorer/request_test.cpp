/*
 * Checks readRequest, which fills a Request from a session folder's request.json and, when one is
 * announced, its frame.rgb. It also checks rgbaFromFloat. The fixture writes files into a fresh
 * temporary folder and reads them back. The cases cover rejected input, defaults, clamping and
 * skipping of bad values, the 1 MiB size cap, frame size checks, and the rule that each read
 * starts again from the defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/request.h"
#include "temp_home.h"

namespace fs = std::filesystem;

namespace {

class RequestTest : public ::testing::Test {
protected:
    // The file is opened in binary mode so bytes land exactly as given. The temporary stream is
    // flushed and closed at the end of the statement, before anything reads the file.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(home.path() / name, std::ios::binary) << bytes;
    }
    // Returns readRequest's own result, so a test can assert on success and on the fields of req
    // together.
    bool read(const std::string& json) {
        write("request.json", json);
        return readRequest(home.path(), req);
    }
    zvtest::TempHome home;  // a fresh folder standing in for the session folder
    Request req;
};

TEST_F(RequestTest, RejectsWrongTypesAndMalformedFiles) {
    // Every text here must make the whole read fail: empty or cut-off JSON, a top level that is
    // not an object, a known key holding the wrong JSON type, a tint that is not three numbers, a
    // missing entry that is not an [id, number] pair, and any text after the object.
    const char* bad[] = {
        "",
        "{",
        "[]",
        "null",
        R"({"layer":"3"})",
        R"({"layer":null})",
        R"({"mode":5})",
        R"({"current":7})",
        R"({"quality":"1"})",
        R"({"hwnd":[]})",
        R"({"params":null})",
        R"({"params":[]})",
        R"({"params":{"invert":1}})",
        R"({"params":{"opacity":"0.5"}})",
        R"({"params":{"tint":[0.5,0.25]}})",
        R"({"params":{"tint":0.5}})",
        R"({"params":{"tint":[1,"x",1]}})",
        R"({"missing":"abc"})",
        R"({"missing":5})",
        R"({"missing":["ab"]})",
        R"({"missing":[[]]})",
        R"({"missing":[["ab"]]})",
        R"({"missing":[["ab","1"]]})",
        R"({"missing":[[3,1]]})",
        R"({"frameW":"480"})",
        "{} // comment",
    };
    for (const char* text : bad) {
        // A fresh Request per case, so a field filled by an earlier text cannot hide a failure.
        Request r;
        write("request.json", text);
        EXPECT_FALSE(readRequest(home.path(), r)) << text;
    }
}

TEST_F(RequestTest, ReadsValuesWithDefaultsClampsAndSkips) {
    struct Case {
        const char* json;
        std::function<void(const Request&)> check;
    };
    // Clamps seen below: blend 20 becomes 12, fit -1 becomes 0, fit 1e300 becomes 2, and quality 5
    // becomes 1. Fractions truncate, so blend 3.7 becomes 3 and quality 0.5 becomes 0, while true
    // reads as 1.
    const Case cases[] = {
        {"{}",
         [](const Request& r) {
             EXPECT_EQ(r.layer, 0);
             EXPECT_EQ(r.current, "");
             EXPECT_EQ(r.quality, 0);
             EXPECT_TRUE(r.missing.empty());
             EXPECT_EQ(r.frameW, 0);
             EXPECT_TRUE(r.frame.empty());
             // These are the values an empty object leaves: blend 2, opacity 0.8, softness 0.2 and
             // a white tint.
             EXPECT_EQ(r.params.blend, 2);
             EXPECT_FLOAT_EQ(r.params.opacity, 0.8f);
             EXPECT_FLOAT_EQ(r.params.softness, 0.2f);
             EXPECT_FLOAT_EQ(r.params.tintG, 1.0f);
         }},
        {R"({"params":{"blend":20,"fit":-1}})",
         [](const Request& r) {
             EXPECT_EQ(r.params.blend, 12);
             EXPECT_EQ(r.params.fit, 0);
         }},
        {R"({"params":{"blend":3.7,"fit":1e300}})",
         [](const Request& r) {
             EXPECT_EQ(r.params.blend, 3);
             EXPECT_EQ(r.params.fit, 2);
         }},
        {R"({"quality":5})", [](const Request& r) { EXPECT_EQ(r.quality, 1); }},
        {R"({"quality":true})", [](const Request& r) { EXPECT_EQ(r.quality, 1); }},
        {R"({"quality":0.5})", [](const Request& r) { EXPECT_EQ(r.quality, 0); }},
        {R"({"missing":[["dust_01",1],["a",0],["_x",1]]})",
         [](const Request& r) {
             // Ids "a" and "_x" are dropped without failing the read, unlike the malformed shapes
             // rejected above.
             ASSERT_EQ(r.missing.size(), 1u);
             EXPECT_EQ(r.missing[0], (std::pair<std::string, int32_t>{"dust_01", 1}));
         }},
        {R"({"missing":[["ab",7],["ab",7],["cd",0]]})",
         [](const Request& r) {
             // Duplicates are kept, and quality 7 is clamped to 1 in both copies.
             ASSERT_EQ(r.missing.size(), 3u);
             EXPECT_EQ(r.missing[1].second, 1);
             EXPECT_EQ(r.missing[2].second, 0);
         }},
        {R"({"missing":null})", [](const Request& r) { EXPECT_TRUE(r.missing.empty()); }},
        {R"({"missing":{"k":["ab",1]}})", [](const Request& r) { EXPECT_EQ(r.missing.size(), 1u); }},
        {R"({"mode":"choose","layer":3,"current":"grain","hwnd":9007199254740993,
             "params":{"opacity":true,"invert":true,"tint":[0.5,0.25,0,9],"rotation":-90,
                       "posY":0.25,"flipV":true,"gamma":2}})",
         [](const Request& r) {
             // hwnd is 2^53 + 1, which a double cannot hold, so the exact match shows the integer
             // is read without passing through a double. The tint takes the first three of four
             // numbers.
             EXPECT_EQ(r.layer, 3);
             EXPECT_EQ(r.current, "grain");
             EXPECT_EQ(r.hwnd, 9007199254740993LL);
             EXPECT_FLOAT_EQ(r.params.opacity, 1.0f);
             EXPECT_TRUE(r.params.invert);
             EXPECT_FLOAT_EQ(r.params.tintR, 0.5f);
             EXPECT_FLOAT_EQ(r.params.tintG, 0.25f);
             EXPECT_FLOAT_EQ(r.params.tintB, 0.0f);
             EXPECT_FLOAT_EQ(r.params.rotation, -90.0f);
             EXPECT_FLOAT_EQ(r.params.posY, 0.25f);
             EXPECT_TRUE(r.params.flipV);
             EXPECT_FLOAT_EQ(r.params.gamma, 2.0f);
         }},
    };
    for (const Case& c : cases) {
        Request r;
        write("request.json", c.json);
        ASSERT_TRUE(readRequest(home.path(), r)) << c.json;
        // dir is always set to the folder that was read.
        EXPECT_EQ(r.dir, home.path().string());
        SCOPED_TRACE(c.json);
        c.check(r);
    }
}

TEST_F(RequestTest, FileSizeCapIsInclusive) {
    // Fails when request.json does not exist at all.
    EXPECT_FALSE(readRequest(home.path(), req)) << "no request.json";
    // 1048576 bytes is 1 MiB. "{}" plus cap - 2 spaces is exactly the cap and is accepted; one
    // byte more is refused.
    const size_t cap = 1048576;
    EXPECT_TRUE(read("{}" + std::string(cap - 2, ' ')));
    EXPECT_FALSE(read("{}" + std::string(cap - 1, ' ')));
}

TEST_F(RequestTest, AcceptsOnlyAFrameOfTheAnnouncedSize) {
    // The frame is raw 8-bit RGB, three bytes per pixel, with row 0 at the bottom. It becomes four
    // floats per pixel with alpha 1, so 51 / 255 gives 0.2 at the same pixel index.
    std::string rgb(480 * 270 * 3, '\0');
    rgb[0] = char(255);           // bottom-left red
    rgb[3 * 480 * 269 + 2] = 51;  // top-left blue 0.2
    write("frame.rgb", rgb);
    ASSERT_TRUE(read(R"({"frameW":480,"frameH":270})"));
    ASSERT_EQ(req.frameW, 480);
    ASSERT_EQ(req.frameH, 270);
    ASSERT_EQ(req.frame.size(), 480u * 270u * 4u);
    EXPECT_FLOAT_EQ(req.frame[0], 1.0f);
    EXPECT_FLOAT_EQ(req.frame[3], 1.0f);
    EXPECT_FLOAT_EQ(req.frame[4 * 480 * 269 + 2], 0.2f);

    struct Case {
        const char* json;
        size_t bytes;
    };
    // Each case still reads the request but drops the frame and zeroes its size. The cases are:
    // one byte short, one byte over, a width of 2049 even with matching bytes, a zero height,
    // negative sizes, and a width past 32 bits.
    const Case noFrame[] = {
        {R"({"frameW":480,"frameH":270})", 480 * 270 * 3 - 1},
        {R"({"frameW":480,"frameH":270})", 480 * 270 * 3 + 1},
        {R"({"frameW":2049,"frameH":1})", 2049 * 3},
        {R"({"frameW":480,"frameH":0})", 0},
        {R"({"frameW":-480,"frameH":-1})", 480 * 3},
        {R"({"frameW":4294967776,"frameH":1})", 480 * 3},  // 2^32 + 480 must not wrap to 480
    };
    for (const Case& c : noFrame) {
        Request r;
        write("frame.rgb", std::string(c.bytes, 'x'));
        write("request.json", c.json);
        ASSERT_TRUE(readRequest(home.path(), r)) << c.json;
        EXPECT_EQ(r.frameW, 0) << c.json << " " << c.bytes;
        EXPECT_EQ(r.frameH, 0);
        EXPECT_TRUE(r.frame.empty());
    }
    // With no frame.rgb, an announced size is dropped without failing the read.
    fs::remove(home.path() / "frame.rgb");
    EXPECT_TRUE(read(R"({"frameW":2,"frameH":2})"));
    EXPECT_EQ(req.frameW, 0);
}

// Several --session folders are read in turn into the one Request: each read starts from the
// defaults, so a key the later request leaves out shows nothing of the earlier one.
TEST_F(RequestTest, EachReadStartsFromTheDefaults) {
    const fs::path a = home.path() / "a", b = home.path() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    // Folder a sets nearly every field, so that any value b fails to reset would show up below.
    std::ofstream(a / "request.json") << R"({"layer":3,"current":"grain_a","quality":1,"hwnd":7,
        "missing":[["dust_01",1]],"frameW":2,"frameH":1,
        "params":{"blend":0,"opacity":0.3,"posX":0.5,"tile":true,"tint":[0.5,0.5,0.5]}})";
    // 2 × 1 pixels × 3 bytes = 6, which matches the announced size and yields 8 floats.
    std::ofstream(a / "frame.rgb", std::ios::binary) << std::string(6, 'x');
    std::ofstream(b / "request.json") << R"({"current":"paper_b","params":{"blend":1}})";

    ASSERT_TRUE(readRequest(a, req));
    ASSERT_EQ(req.layer, 3);
    ASSERT_EQ(req.frame.size(), 8u);
    // The same req is reused, so every expectation below checks a reset to the default, not a
    // value left from a.
    ASSERT_TRUE(readRequest(b, req));
    EXPECT_EQ(req.dir, b.string());
    EXPECT_EQ(req.layer, 0);
    EXPECT_EQ(req.current, "paper_b");
    EXPECT_EQ(req.quality, 0);
    EXPECT_EQ(req.hwnd, 0);
    EXPECT_TRUE(req.missing.empty());
    EXPECT_EQ(req.frameW, 0);
    EXPECT_EQ(req.frameH, 0);
    EXPECT_TRUE(req.frame.empty());
    EXPECT_EQ(req.params.blend, 1);
    EXPECT_FLOAT_EQ(req.params.opacity, 0.8f);
    EXPECT_FLOAT_EQ(req.params.posX, 0.0f);
    EXPECT_FALSE(req.params.tile);
    EXPECT_FLOAT_EQ(req.params.tintR, 1.0f);
}

// rgbaFromFloat takes bottom-up float RGBA and returns top-down bytes. Alpha is written as 255
// whatever the input holds. Components clamp to 0..1 and round, so 0.5 × 255 = 127.5 gives 128.
TEST(RgbaFromFloat, FlipsRowsAndRoundsClampedComponents) {
    // Bottom row red, top row blue with odd components.
    const std::vector<float> px = {1, 0, 0, 1, 0.5f, -1, 2, 0.3f};
    const std::vector<uint8_t> out = rgbaFromFloat(px, 1, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{128, 0, 255, 255, 255, 0, 0, 255}));
    // A zero width or a negative height gives an empty result.
    EXPECT_TRUE(rgbaFromFloat(px, 0, 2).empty());
    EXPECT_TRUE(rgbaFromFloat(px, 1, -1).empty());
}

}  // namespace
