// The process-wide decoded-texture cache, called directly.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "crafted_jpeg.h"
#include "render_fixture.h"
#include "texture_cache.h"

namespace {

// The trailing space keeps lru_1 from also counting the log lines of lru_12.
size_t loads(const zvtest::TempHome& home, const std::string& id) {
    return zvrender::linesStarting(zvplug::logMessages(home), "texture loaded " + id + " ").size();
}

// Each rewrite gets a write time of its own, however fast the test runs.
void touchLater(const std::filesystem::path& p, int seconds) {
    // Sets the write time ahead of now by the given seconds, so a rewrite within one clock tick
    // still reads as a newer file.
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

// Thirteen textures are one more than twelve, so loading 0 to 12 in order pushes out lru_0, the
// least recently used.
TEST(TextureCache, KeepsTheTwelveMostRecentlyUsed) {
    zvtest::TempHome home;
    std::vector<std::string> ids;
    for (int i = 0; i < 13; ++i) {
        ids.push_back("lru_" + std::to_string(i));
        zvrender::cacheJpeg(home, ids.back(), 0, 8, 8, uint32_t(i));
    }
    // ASSERT here so the load counts below are only checked once all thirteen are in.
    for (const std::string& id : ids) ASSERT_TRUE(getTexture(id, 0));
    // lru_0 was pushed out by the 13th; bringing it back pushes out lru_1, not lru_2.
    ASSERT_TRUE(getTexture("lru_0", 0));
    // lru_2 is still held, so this is a hit that makes it recent; reloading lru_1 next pushes out
    // lru_3 instead.
    ASSERT_TRUE(getTexture("lru_2", 0));
    ASSERT_TRUE(getTexture("lru_1", 0));
    // lru_0 and lru_1 were each decoded twice; lru_2 and lru_12 were hits after their first load.
    EXPECT_EQ(loads(home, "lru_0"), 2u);
    EXPECT_EQ(loads(home, "lru_1"), 2u);
    EXPECT_EQ(loads(home, "lru_2"), 1u);
    EXPECT_EQ(loads(home, "lru_12"), 1u);
}

TEST(TextureCache, HitsShareOneTextureThatOutlivesItsEntry) {
    zvtest::TempHome home;
    zvrender::cacheJpeg(home, "shared_tex", 1, 16, 9, 1);
    // The pointer held here has to keep the texture alive after its cache entry is gone.
    const auto held = getTexture("shared_tex", 1);
    ASSERT_TRUE(held);
    EXPECT_EQ(getTexture("shared_tex", 1), held);
    // Quality 1 is logged as "4K".
    EXPECT_EQ(zvrender::linesStarting(zvplug::logMessages(home), "texture loaded shared_tex 4K 16x9 in ").size(), 1u);
    // Twelve further textures fill the cache and push out shared_tex's entry.
    for (int i = 0; i < 12; ++i) {
        zvrender::cacheJpeg(home, "push_" + std::to_string(i), 0, 4, 4, uint32_t(i));
        ASSERT_TRUE(getTexture("push_" + std::to_string(i), 0));
    }
    EXPECT_EQ(held->width, 16);
    // 16 x 9 pixels x 3 channels is 432 bytes, still intact through the held pointer.
    EXPECT_EQ(held->pixels.size(), 16u * 9u * 3u);
}

TEST(TextureCache, ReplacedFileIsDecodedAgain) {
    zvtest::TempHome home;
    const zve::Texture before = zvrender::cacheJpeg(home, "replaced", 0, 12, 12, 1);
    const auto first = getTexture("replaced", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixels, before.pixels);

    const zve::Texture after = zvrender::cacheJpeg(home, "replaced", 0, 20, 10, 2);
    // Without the later write time, the rewrite could keep the first file's time and be served
    // from the cache.
    touchLater(home.appDir() / "cache" / "replaced_1080.zvx", 5);
    const auto second = getTexture("replaced", 0);
    ASSERT_TRUE(second);
    EXPECT_NE(second->uid, first->uid);
    EXPECT_EQ(second->width, 20);
    EXPECT_EQ(second->pixels, after.pixels);
    EXPECT_EQ(loads(home, "replaced"), 2u);
}

TEST(TextureCache, LogsEachFailingKeyOnceUntilItLoads) {
    zvtest::TempHome home;
    // The second miss on absent_tex adds no log line; the key takes the _1080 or _2160 suffix from
    // the quality.
    EXPECT_FALSE(getTexture("absent_tex", 0));
    EXPECT_FALSE(getTexture("absent_tex", 0));
    EXPECT_FALSE(getTexture("Not-An-Id", 1));

    const auto bad = home.appDir() / "cache" / "broken_tex_2160.zvx";
    std::filesystem::create_directories(bad.parent_path());
    // A valid magic, 32 zero digest bytes and a body that is not a JPEG: the file exists but
    // cannot be decoded.
    std::ofstream(bad, std::ios::binary) << "ZVX1" << std::string(32, '\0') << "not a jpeg";
    EXPECT_FALSE(getTexture("broken_tex", 1));
    EXPECT_FALSE(getTexture("broken_tex", 1));

    const std::vector<std::string> lines = zvrender::linesStarting(zvplug::logMessages(home), "texture unavailable");
    // One line per failing key: absent_tex, Not-An-Id and broken_tex, each once despite repeats.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "texture unavailable absent_tex_1080: not in cache");
    EXPECT_EQ(lines[1], "texture unavailable Not-An-Id_2160: not in cache");
    EXPECT_TRUE(lines[2].starts_with("texture unavailable broken_tex_2160@")) << lines[2];

    // Once the file exists the earlier failure does not block loading.
    zvrender::cacheJpeg(home, "absent_tex", 0, 8, 8, 3);
    EXPECT_TRUE(getTexture("absent_tex", 0));
}

// A file that failed is judged once: the same file is not read again, a replaced one is.
TEST(TextureCache, AFileThatFailedIsNotReadAgainUntilReplaced) {
    zvtest::TempHome home;
    zvrender::cacheJpeg(home, "cut_tex", 0, 32, 32, 5);
    const auto file = home.appDir() / "cache" / "cut_tex_1080.zvx";
    // Halving the file cuts the JPEG short. The write time is set an hour back so the restored
    // file can be given the very same time.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(file, written);
    // Nothing is known about a key before its first attempt.
    EXPECT_FALSE(knownUndecodable("cut_tex", 0)) << "not tried yet";
    const uint64_t before = undecodableCount();
    EXPECT_FALSE(getTexture("cut_tex", 0));
    EXPECT_TRUE(knownUndecodable("cut_tex", 0));
    EXPECT_EQ(undecodableCount(), before + 1);

    // Whole bytes under the same write time: still the file that failed.
    zvrender::cacheJpeg(home, "cut_tex", 0, 32, 32, 5);
    // The size has changed but the write time has not, and the count staying put shows the file
    // was not decoded again.
    std::filesystem::last_write_time(file, written);
    EXPECT_FALSE(getTexture("cut_tex", 0));
    EXPECT_EQ(undecodableCount(), before + 1);

    touchLater(file, 5);
    // A newer write time clears the mark before any read.
    EXPECT_FALSE(knownUndecodable("cut_tex", 0));
    EXPECT_TRUE(getTexture("cut_tex", 0));
    // A key with no file in this home is not reported as undecodable.
    EXPECT_FALSE(knownUndecodable("absent_tex", 0));
    // The failed attempt logged no load, so the one good decode is the only one.
    EXPECT_EQ(loads(home, "cut_tex"), 1u);
}

// A cache file of a few bytes that declares 16000x16000 or 8192x8192 pixels must not hold a render
// at gigabytes.
TEST(TextureCache, AnOversizedTextureIsUnavailable) {
    // Each side gets its own home, so exactly one unavailable line is expected per pass.
    for (const uint16_t side : {16000, 8192}) {
        SCOPED_TRACE(side);
        zvtest::TempHome home;
        const std::vector<uint8_t> bomb = zvtest::jpegDeclaring(side, side);
        const auto file = home.appDir() / "cache" / "bomb_tex_1080.zvx";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "ZVX1" << std::string(32, '\0') << std::string(bomb.begin(), bomb.end());

        EXPECT_FALSE(getTexture("bomb_tex", 0));
        const std::vector<std::string> lines = zvrender::linesStarting(zvplug::logMessages(home), "texture unavailable");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("texture unavailable bomb_tex_1080@")) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(": image too large")) << lines[0];
    }
}

TEST(TextureCache, ConcurrentCallersShareOneDecode) {
    zvtest::TempHome home;
    zvrender::cacheJpeg(home, "contended", 0, 256, 144, 9);
    std::vector<std::shared_ptr<const zve::Texture>> got(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so the vector needs no lock. Eight equal pointers and
    // one load line show a single decode.
    for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&got, i] { got[i] = getTexture("contended", 0); });
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(got[0]);
    for (const auto& t : got) EXPECT_EQ(t, got[0]);
    EXPECT_EQ(loads(home, "contended"), 1u);
}

}  // namespace
