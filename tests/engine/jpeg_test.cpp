/*
 * Tests decodeJpeg on encoder output and on files built segment by segment with CraftedJpeg. It
 * checks orientation, grey input expanded to three equal bytes, refusal of foreign, truncated and
 * empty input, and size limits applied before decoding. It also checks scans that use undefined
 * tables, leave components unwritten or repeat too often, restart-cut images, and per-thread error
 * reasons. Throughout, a failed decode must leave the target texture untouched, uid included, and
 * each success or construction must draw a larger uid.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "crafted_jpeg.h"
#include "image_fixtures.h"
#include "jpeg_markers.h"
#include "zve/texture.h"

namespace {

// w*h copies of one colour as tightly packed RGB.
std::vector<uint8_t> solidRgb(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
    return px;
}

TEST(DecodeJpeg, RgbDecodesTopToBottomAndDrawsANewSerial) {
    // Top half red, bottom half blue: a flipped decode would swap them.
    std::vector<uint8_t> px = solidRgb(16, 8, 250, 0, 0);
    const std::vector<uint8_t> blue = solidRgb(16, 8, 0, 0, 250);
    px.insert(px.end(), blue.begin(), blue.end());
    const std::vector<uint8_t> jpeg = zvtest::encodeJpeg(16, 16, 3, px);

    zve::Texture t;
    // A default-built texture already carries a uid, and a successful decode must replace it with
    // a larger one.
    const uint64_t before = t.uid;
    // A sentinel showing that a successful decode leaves err alone.
    std::string err = "untouched";
    ASSERT_TRUE(zve::decodeJpeg(jpeg.data(), jpeg.size(), t, err));
    EXPECT_EQ(err, "untouched");
    EXPECT_EQ(t.width, 16);
    EXPECT_EQ(t.height, 16);
    ASSERT_EQ(t.pixels.size(), 16u * 16u * 3u);
    EXPECT_GT(t.uid, before);
    // Lossy coding allows a tolerance of 8. The first texel must be red and the last blue, which
    // holds only if rows come out top to bottom.
    EXPECT_NEAR(t.pixels[0], 250, 8);
    EXPECT_NEAR(t.pixels[2], 0, 8);
    const size_t last = t.pixels.size() - 3;
    EXPECT_NEAR(t.pixels[last], 0, 8);
    EXPECT_NEAR(t.pixels[last + 2], 250, 8);

    const uint64_t first = t.uid;
    // Decoding again into the same texture draws yet another, larger uid.
    ASSERT_TRUE(zve::decodeJpeg(jpeg.data(), jpeg.size(), t, err));
    EXPECT_GT(t.uid, first);
}

TEST(DecodeJpeg, GreyBecomesThreeEqualBytes) {
    std::vector<uint8_t> px(8 * 8);
    // A ramp of 0, 4, ..., 252, so no two texels share a value.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 4);
    const std::vector<uint8_t> jpeg = zvtest::encodeJpeg(8, 8, 1, px);
    zve::Texture t;
    std::string err;
    ASSERT_TRUE(zve::decodeJpeg(jpeg.data(), jpeg.size(), t, err)) << err;
    ASSERT_EQ(t.pixels.size(), 8u * 8u * 3u);
    for (size_t i = 0; i < t.pixels.size(); i += 3) {
        EXPECT_EQ(t.pixels[i], t.pixels[i + 1]);
        EXPECT_EQ(t.pixels[i], t.pixels[i + 2]);
    }
}

TEST(DecodeJpeg, FailuresLeaveTheTextureExactlyAsItWas) {
    const std::vector<uint8_t> good = zvtest::encodeJpeg(4, 4, 3, solidRgb(4, 4, 1, 2, 3));
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    const std::vector<uint8_t> png = zvtest::encodePng(4, 4, 3, solidRgb(4, 4, 1, 2, 3));
    const std::vector<uint8_t> empty;

    zve::Texture t;
    std::string err;
    ASSERT_TRUE(zve::decodeJpeg(good.data(), good.size(), t, err));
    // A copy of a good result, to compare field by field after each failure.
    const zve::Texture before = t;

    for (const auto* bytes : {&png, &truncated, &empty}) {
        err.clear();
        EXPECT_FALSE(zve::decodeJpeg(bytes->data(), bytes->size(), t, err));
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(t.width, before.width);
        EXPECT_EQ(t.height, before.height);
        EXPECT_EQ(t.pixels, before.pixels);
        EXPECT_EQ(t.uid, before.uid);
    }
    // Checked apart from the loop because the message is specific to a PNG: the decoder doesn't
    // recognise the format at all.
    EXPECT_FALSE(zve::decodeJpeg(png.data(), png.size(), t, err));
    EXPECT_EQ(err, "unknown image type");
}

// Huffman counts that total more than 256 symbols would overrun the decoder's tables.
TEST(DecodeJpeg, OversizedHuffmanTableIsRejected) {
    std::vector<uint8_t> jpeg = zvtest::encodeJpeg(8, 8, 3, solidRgb(8, 8, 40, 80, 120));
    size_t dht = 0;
    while (dht + 1 < jpeg.size() && !(jpeg[dht] == 0xFF && jpeg[dht + 1] == 0xC4)) ++dht;
    // The marker, two length bytes, the table byte and 16 count bytes must all lie inside the
    // buffer.
    ASSERT_LT(dht + 21, jpeg.size());
    // Sixteen counts of 255 claim 4080 symbols, far over 256.
    for (size_t i = 0; i < 16; ++i) jpeg[dht + 5 + i] = 0xFF;  // after marker, length and table number

    zve::Texture t;
    const uint64_t uid = t.uid;
    std::string err;
    EXPECT_FALSE(zve::decodeJpeg(jpeg.data(), jpeg.size(), t, err));
    EXPECT_EQ(err, "bad DHT header");
    // Even a failure this deep leaves the uid and the empty pixels untouched.
    EXPECT_EQ(t.uid, uid);
    EXPECT_TRUE(t.pixels.empty());

    // Bytes that are no JPEG at all keep the decoder's own reason, whatever they hold.
    std::vector<uint8_t> png = zvtest::encodePng(4, 4, 3, solidRgb(4, 4, 1, 2, 3));
    // A segment shaped like the oversized table, appended after PNG data, still yields "unknown
    // image type" rather than "bad DHT header".
    png.insert(png.end(), {0xFF, 0xC4, 0x00, 0x13, 0x00});
    png.insert(png.end(), 16, 0xFF);
    EXPECT_FALSE(zve::decodeJpeg(png.data(), png.size(), t, err));
    EXPECT_EQ(err, "unknown image type");
}

// The frame header's size is checked before the decoder allocates for it: a 141-byte file that
// declares 16000x16000 would otherwise decode to 768 MB, and one that declares 8192x8192 to 200 MB.
TEST(DecodeJpeg, SizesBeyondTheLimitsAreRefusedBeforeDecoding) {
    // kTextureLimits passes sides up to 8192 and, as 8192x2048 passing and 8192x2049 failing show,
    // at most 16,777,216 pixels. 4097x4096 is 16,781,312 pixels and fails although both of its
    // sides fit.
    constexpr zve::DecodeLimits small{1024, 1024 * 1024};
    const struct {
        uint16_t width, height;
        // Held by reference: both small and kTextureLimits outlive cases.
        const zve::DecodeLimits& limits;
        bool decodes;
    } cases[] = {
        {8192, 8, zve::kTextureLimits, true},      {8, 8192, zve::kTextureLimits, true},
        {8193, 8, zve::kTextureLimits, false},     {8, 8193, zve::kTextureLimits, false},
        {8192, 2048, zve::kTextureLimits, true},   {8192, 2049, zve::kTextureLimits, false},
        {4097, 4096, zve::kTextureLimits, false},  {8192, 8192, zve::kTextureLimits, false},
        {16000, 16000, zve::kTextureLimits, false}, {1024, 1024, small, true},
        {1025, 8, small, false},                    {8, 1025, small, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " under " << c.limits.maxSide);
        // A minimal file whose frame header declares the given size.
        const std::vector<uint8_t> jpeg = zvtest::jpegDeclaring(c.width, c.height);
        zve::Texture t;
        t.width = 1;
        t.height = 1;
        // A non-empty texture, so a refused decode can be seen to leave its pixels in place.
        t.pixels = {1, 2, 3};
        const zve::Texture before = t;
        std::string err;
        const bool decoded = zve::decodeJpeg(jpeg.data(), jpeg.size(), t, err, c.limits);
        EXPECT_EQ(decoded, c.decodes) << err;
        if (c.decodes) {
            EXPECT_EQ(t.width, c.width);
            EXPECT_EQ(t.height, c.height);
        } else {
            EXPECT_EQ(err, "image too large");
            EXPECT_EQ(t.pixels, before.pixels);
            EXPECT_EQ(t.uid, before.uid);
        }
    }
}

struct CraftedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decodes;
};

// Each case gets a fresh texture. A refused file must report "damaged data" and keep its uid.
void expectDecodesOrDamaged(const std::vector<CraftedCase>& cases) {
    for (const CraftedCase& c : cases) {
        zve::Texture t;
        const uint64_t uid = t.uid;
        std::string err;
        EXPECT_EQ(zve::decodeJpeg(c.bytes.data(), c.bytes.size(), t, err), c.decodes) << c.name << ": " << err;
        if (!c.decodes) {
            EXPECT_EQ(err, "damaged data") << c.name;
            EXPECT_EQ(t.uid, uid) << c.name;
        }
    }
}

// Defines tables 0x00 and 0x10. In JPEG's table byte the high nibble is the class (0 DC, 1 AC) and
// the low nibble the number, so these are DC table 0 and AC table 0.
zvtest::CraftedJpeg withTables(zvtest::CraftedJpeg j) { return j.table(0x00).table(0x10); }

// 16x16, three components, all on quantisation table 0.
zvtest::CraftedJpeg colour(uint8_t sof = 0xC0) {
    // sof 0xC0 is the baseline frame; callers pass 0xC1 for extended sequential and 0xC2 for
    // progressive.
    return withTables(zvtest::CraftedJpeg().quant().frame(16, 16, sof, {0, 0, 0}));
}

// The decoder keeps its Huffman tables in uninitialised memory: every table a scan decodes with must
// have been defined before it, by class and number. A progressive DC scan needs no AC table and a DC
// refinement scan none at all.
TEST(DecodeJpeg, ScansUsingUndefinedHuffmanTablesAreRefused) {
    using zvtest::CraftedJpeg;
    // One component on quantisation table 0. Each scan's selector byte picks the DC table in its
    // high nibble and the AC table in its low nibble, so scan(0x01) needs AC table 1.
    const auto grey = [](uint8_t sof = 0xC0) { return CraftedJpeg().quant().frame(16, 16, sof); };
    expectDecodesOrDamaged({
        {"baseline", grey().table(0x00).table(0x10).scan(0x00).end(), true},
        {"tables redefined", grey().table(0x00).table(0x10).table(0x10).table(0x00).scan(0x00).end(), true},
        {"no AC table", grey().table(0x00).scan(0x00).end(), false},
        {"no DC table", grey().table(0x10).scan(0x00).end(), false},
        {"no tables", grey().scan(0x00).end(), false},
        {"AC table defined as DC", grey().table(0x00).table(0x01).scan(0x01).end(), false},
        {"DC table 1 selected", grey().table(0x00).table(0x10).scan(0x10).end(), false},
        {"AC table 2 selected", grey().table(0x00).table(0x10).scan(0x02).end(), false},
        {"tables after the scan", grey().table(0x00).scan(0x00).table(0x10).end(), false},
        {"tables before the frame", CraftedJpeg().quant().table(0x00).table(0x10).frame(16, 16).scan(0x00).end(), true},
        {"progressive", grey(0xC2).table(0x00).scan(0x00, 0, 0).scan(0x00, 0, 0, 0x10).table(0x10).scan(0x00, 1, 63).end(),
         true},
        {"progressive AC scan, AC table later",
         grey(0xC2).table(0x00).scan(0x00, 0, 0).scan(0x00, 1, 63).table(0x10).end(), false},
        {"progressive DC scan, no DC table", grey(0xC2).table(0x10).scan(0x00, 0, 0).end(), false},
        {"progressive AC scan selects AC 3", grey(0xC2).table(0x00).table(0x10).scan(0x00, 0, 0).scan(0x03, 1, 63).end(),
         false},
    });
}

// The decoder shows whatever the heap held wherever a file leaves its planes, coefficients or
// quantisation tables unwritten, and calls it a success.
TEST(DecodeJpeg, FilesLeavingPixelsUnwrittenAreRefused) {
    using zvtest::CraftedJpeg;
    // The same single component, with DC and AC table 0 defined before any scan.
    const auto grey = [](uint8_t sof = 0xC0) { return withTables(CraftedJpeg().quant().frame(16, 16, sof)); };
    expectDecodesOrDamaged({
        {"colour, one interleaved scan", colour().scanOf({1, 2, 3}).end(), true},
        {"colour, a scan for each component", colour().scanOf({2}).scanOf({1}).scanOf({3}).end(), true},
        {"colour, tables of its own per component",
         withTables(CraftedJpeg().quant(0).quant(1).frame(16, 16, 0xC0, {0, 1, 1})).scanOf({1, 2, 3}).end(), true},
        {"quantisation table never defined", withTables(CraftedJpeg().frame(16, 16)).scan(0x00).end(), false},
        {"quantisation table 1 used, 0 defined",
         withTables(CraftedJpeg().quant(0).frame(16, 16, 0xC0, {0, 1, 0})).scanOf({1, 2, 3}).end(), false},
        {"quantisation table after the scan", withTables(CraftedJpeg().frame(16, 16)).scan(0x00).quant().end(), false},
        {"no scan", grey().end(), false},
        {"no scan, no end of image", grey().bytes, false},
        {"colour, component 3 never scanned", colour().scanOf({1, 2}).end(), false},
        {"progressive colour", colour(0xC2).scanOf({1, 2, 3}, 0, 0).scanOf({3}, 1, 63).scanOf({1}, 1, 63).end(), true},
        {"progressive, AC scan without a DC scan", grey(0xC2).scan(0x00, 1, 63).end(), false},
        {"progressive, DC refinement without a DC scan", grey(0xC2).scan(0x00, 0, 0, 0x10).end(), false},
        {"progressive, DC scan after the AC scan", grey(0xC2).scan(0x00, 1, 63).scan(0x00, 0, 0).end(), false},
        {"progressive colour, AC scan of a component whose DC never came",
         colour(0xC2).scanOf({1, 3}, 0, 0).scanOf({2}, 1, 63).scanOf({2}, 0, 0).end(), false},
    });
}

// Each scan costs the decoder a walk over the whole image, and a repeat takes ten bytes. A
// coefficient's first scan, which decodes a code for it in every block, is the costliest: it comes once.
TEST(DecodeJpeg, ScanRepeatsAreBounded) {
    using zvtest::CraftedJpeg;
    // A DC scan, then a first AC scan with approximation byte 0x01, then AC refinements with 0x10
    // until the file holds scans scans. For example, scans = 4 adds two refinements.
    const auto progressive = [](int scans) {
        CraftedJpeg j = withTables(CraftedJpeg().quant().frame(16, 16, 0xC2)).scan(0x00, 0, 0).scan(0x00, 1, 63, 0x01);
        for (int i = 2; i < scans; ++i) j.scan(0x00, 1, 63, 0x10);
        return j.end();
    };
    // Progressive single-component frame with both tables, and no scans yet.
    const auto grey = [] { return withTables(CraftedJpeg().quant().frame(16, 16, 0xC2)); };
    expectDecodesOrDamaged({
        {"sequential, a scan repeated", colour().scanOf({1, 2, 3}).scanOf({1, 2, 3}).end(), false},
        {"extended sequential, a scan repeated", colour(0xC1).scanOf({1, 2, 3}).scanOf({1, 2, 3}).end(), false},
        {"sequential, a component twice in one scan", colour().scanOf({1, 1, 2}).scanOf({3}).end(), false},
        {"sequential, a component in two scans", colour().scanOf({1}).scanOf({2}).scanOf({3, 1}).end(), false},
        {"progressive, as many scans as allowed", progressive(zve::detail::kMaxProgressiveScans), true},
        {"progressive, one scan more", progressive(zve::detail::kMaxProgressiveScans + 1), false},
        {"progressive colour, libjpeg's script",
         colour(0xC2)
             .scanOf({1, 2, 3}, 0, 0, 0x01).scanOf({1}, 1, 5, 0x02).scanOf({3}, 1, 63, 0x01).scanOf({2}, 1, 63, 0x01)
             .scanOf({1}, 6, 63, 0x02).scanOf({1}, 1, 63, 0x21).scanOf({1, 2, 3}, 0, 0, 0x10)
             .scanOf({3}, 1, 63, 0x10).scanOf({2}, 1, 63, 0x10).scanOf({1}, 1, 63, 0x10).end(),
         true},
        {"progressive, DC scan twice", grey().scan(0x00, 0, 0).scan(0x00, 0, 0).end(), false},
        {"progressive colour, DC scan twice for one component",
         colour(0xC2).scanOf({1, 2}, 0, 0).scanOf({3, 1}, 0, 0).end(), false},
        {"progressive, first AC scans overlapping",
         grey().scan(0x00, 0, 0).scan(0x00, 1, 5).scan(0x00, 5, 63).end(), false},
        {"progressive, a component twice in one scan", colour(0xC2).scanOf({1, 1, 2}, 0, 0).scanOf({3}, 0, 0).end(),
         false},
    });
}

// A restart interval whose markers never come ends the scan after its first interval; the decoder
// keeps the image, and the blocks it never reached must not come from the heap. A decode of noise
// before it leaves its freed planes for the decoder to take again.
TEST(DecodeJpeg, BlocksTheDecoderNeverReachedAreBlack) {
    std::vector<uint8_t> noise(64 * 64);
    // A fixed pattern of busy grey levels, so the first decode leaves non-zero planes behind.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 % 251);
    const std::vector<uint8_t> noisy = zvtest::encodeJpeg(64, 64, 1, noise);
    const std::vector<uint8_t> cut =
        withTables(zvtest::CraftedJpeg().quant().frame(64, 64).restartInterval(1)).scan(0x00).end();
    // Runs twice, so the second round follows planes already freed by the first.
    for (int round = 0; round < 2; ++round) {
        zve::Texture t;
        std::string err;
        ASSERT_TRUE(zve::decodeJpeg(noisy.data(), noisy.size(), t, err)) << err;
        ASSERT_TRUE(zve::decodeJpeg(cut.data(), cut.size(), t, err)) << err;
        ASSERT_EQ(t.pixels.size(), 64u * 64u * 3u);
        size_t unreachedNotBlack = 0;
        for (size_t y = 0; y < 64; ++y)
            for (size_t x = 0; x < 64; ++x)
                if ((x >= 8 || y >= 8) && t.pixels[(y * 64 + x) * 3] != 0) ++unreachedNotBlack;
        EXPECT_EQ(unreachedNotBlack, 0u);
        EXPECT_EQ(t.pixels[0], 128);  // the one block decoded: all coefficients zero
    }
}

// Expects the decode to fail and returns its reason; EXPECT_FALSE records a failure in whichever
// test calls it.
std::string failureReason(const std::vector<uint8_t>& bytes) {
    zve::Texture t;
    std::string err;
    EXPECT_FALSE(zve::decodeJpeg(bytes.data(), bytes.size(), t, err));
    return err;
}

// The decoder's reason is per thread: concurrent failures must each see their own.
TEST(DecodeJpeg, ConcurrentFailuresReportTheirOwnReason) {
    const std::vector<uint8_t> png = zvtest::encodePng(4, 4, 3, solidRgb(4, 4, 1, 2, 3));
    const std::vector<uint8_t> good = zvtest::encodeJpeg(16, 16, 3, solidRgb(16, 16, 1, 2, 3));
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
    const std::vector<uint8_t>* inputs[] = {&png, &truncated};
    // Reasons taken on this thread first. They must differ, so a reason crossing between threads
    // would show up as a mismatch.
    const std::string expected[] = {failureReason(png), failureReason(truncated)};
    ASSERT_NE(expected[0], expected[1]);

    std::vector<std::string> wrong(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < wrong.size(); ++i) {
        // i is copied so each thread keeps its own index, and even and odd threads decode
        // different inputs.
        threads.emplace_back([&, i] {
            for (int n = 0; n < 300; ++n) {
                const std::string reason = failureReason(*inputs[i % 2]);
                // Each thread writes only wrong[i], keeping the last mismatched reason it saw.
                if (reason != expected[i % 2]) wrong[i] = reason;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (const std::string& w : wrong) EXPECT_EQ(w, "");
}

TEST(TextureSerial, EveryConstructionDrawsANewSerial) {
    // a is built before b in declaration order, so b's uid is larger, and the first uid is at
    // least 1.
    const zve::Texture a, b;
    EXPECT_GT(b.uid, a.uid);
    EXPECT_GE(a.uid, 1u);
}

}  // namespace
