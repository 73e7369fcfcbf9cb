/*
 * Tests the texture cache inside a throwaway home folder. It covers how ids and quality levels map
 * to file names, and how a cache file splits into a four-byte magic, 32 digest bytes and a body.
 * It also covers the size cap on loading and which folder entries the listing keeps. Each test
 * writes bytes it built itself through writeFile into cacheDir, then reads them back through
 * cachedSha and loadTexture, so the reader is checked against known content.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "temp_home.h"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace {

namespace fs = std::filesystem;

// Copies the characters of s as raw bytes, so string bodies can be compared with loaded vectors.
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Header with the given magic and a digest 00 01 .. 1f, then the body.
std::vector<uint8_t> cacheFile(const std::string& magic, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> f = bytesOf(magic);
    // The digest bytes count from 0 to 31, so a valid file's digest in hex is kCountingDigest.
    for (uint8_t i = 0; i < 32; ++i) f.push_back(i);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// What cachedSha must return for any valid file built by cacheFile: two lowercase hex digits per
// digest byte, 00 through 1f.
const std::string kCountingDigest = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Each test gets its own TempHome, so cacheDir resolves inside a fresh folder and no test sees
// another's files.
class Cache : public testing::Test {
protected:
    zvtest::TempHome home;

    // ASSERT_TRUE inside a void helper ends only this helper, not the calling test.
    void put(const std::string& name, const std::vector<uint8_t>& content) {
        ASSERT_TRUE(zvc::writeFile(zvc::cacheDir() / name, content.data(), content.size()));
    }
};

TEST_F(Cache, TexturePathNamesAndRejects) {
    const fs::path dir = home.appDir() / "cache";
    // Level 0 names the 1080 file; level 1 names the 2160 file, and so does level 7.
    EXPECT_EQ(zvc::texturePath("grain_01", 0), dir / "grain_01_1080.zvx");
    EXPECT_EQ(zvc::texturePath("grain_01", 1), dir / "grain_01_2160.zvx");
    EXPECT_EQ(zvc::texturePath("grain_01", 7), dir / "grain_01_2160.zvx");
    // Ids that are too short, uppercase, hold path characters or are empty give an empty path
    // rather than a name outside the cache folder.
    for (const std::string bad : {"g", "Grain", "../etc", "a/b", ""}) EXPECT_TRUE(zvc::texturePath(bad, 0).empty()) << bad;
    // Asking for a path has already created the cache folder.
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(Cache, HeaderDigestAndBody) {
    const std::string body = "jpeg bytes";
    std::vector<uint8_t> file = {'Z', 'V', 'X', '1'};
    std::vector<uint8_t> digest(32);
    const std::string hex = zvc::sha256Hex(body.data(), body.size());
    // Turns the hex digest back into its 32 raw bytes, two hex digits per byte, to build the
    // header by hand.
    for (size_t i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    file.insert(file.end(), digest.begin(), digest.end());
    file.insert(file.end(), body.begin(), body.end());
    put("tex_2160.zvx", file);

    // Level 1 reads tex_2160.zvx, while level 0 points at the absent 1080 file and so yields an
    // empty digest and a failed load.
    EXPECT_EQ(zvc::cachedSha("tex", 1), hex);
    EXPECT_EQ(zvc::cachedSha("tex", 0), "");
    std::vector<uint8_t> out;
    ASSERT_TRUE(zvc::loadTexture("tex", 1, out));
    EXPECT_EQ(out, bytesOf(body));
    EXPECT_FALSE(zvc::loadTexture("tex", 0, out));
}

struct HeaderCase {
    const char* what;
    std::vector<uint8_t> content;
    bool valid;
    size_t bodySize;
};

TEST_F(Cache, ShortOrForeignHeadersAreNotCacheFiles) {
    // Four magic bytes and 32 digest bytes with no body; dropping its last byte gives the 35-byte
    // case.
    const std::vector<uint8_t> header = cacheFile("ZVX1", {});
    const HeaderCase cases[] = {
        {"35 bytes", std::vector<uint8_t>(header.begin(), header.end() - 1), false, 0},
        {"wrong magic", cacheFile("ZVX2", {1, 2, 3}), false, 0},
        {"empty", {}, false, 0},
        {"header only", header, true, 0},
        {"header and body", cacheFile("ZVX1", {9, 8, 7}), true, 3},
    };
    // Every case overwrites the same file, so each check sees only that case's content.
    for (const HeaderCase& c : cases) {
        put("tex_1080.zvx", c.content);
        EXPECT_EQ(zvc::cachedSha("tex", 0), c.valid ? kCountingDigest : "") << c.what;
        std::vector<uint8_t> out;
        EXPECT_EQ(zvc::loadTexture("tex", 0, out), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(out.size(), c.bodySize) << c.what;
        }
    }
    EXPECT_EQ(zvc::cachedSha("Bad", 0), "");
    std::vector<uint8_t> out;
    EXPECT_FALSE(zvc::loadTexture("absent", 0, out));
}

TEST_F(Cache, LoadCapIsSixtyFourMebibytesWithHeader) {
    const fs::path p = zvc::texturePath("big", 0);
    put("big_1080.zvx", cacheFile("ZVX1", {}));
    // resize_file pads the header-only file with zero bytes up to exactly the cap; the padding
    // becomes the body.
    fs::resize_file(p, zvc::kCacheFileCap);
    std::vector<uint8_t> out;
    ASSERT_TRUE(zvc::loadTexture("big", 0, out));
    // The cap counts the header too: a file of kCacheFileCap bytes yields kCacheFileCap -
    // kHeaderSize body bytes.
    EXPECT_EQ(out.size(), zvc::kCacheFileCap - zvc::kHeaderSize);

    // One byte over the cap fails the load, while cachedSha still returns the digest at that size.
    fs::resize_file(p, zvc::kCacheFileCap + 1);
    EXPECT_FALSE(zvc::loadTexture("big", 0, out));
    EXPECT_EQ(zvc::cachedSha("big", 0), kCountingDigest);
}

TEST_F(Cache, ListingKeepsOnlyValidIdsInByteOrder) {
    const std::vector<uint8_t> file = cacheFile("ZVX1", {});
    // Kept names are a valid id followed by _1080.zvx or _2160.zvx. A suffix after .zvx, another
    // resolution, an id that starts with an underscore, is one letter, is empty or has uppercase,
    // and a stray file are all dropped.
    for (const char* name : {"a_1080.zvx", "ab_1080.zvx", "ab_2160.zvx", "ab_1080.zvx.0a1b2c3d", "_x_1080.zvx",
                             "notes.txt", "_1080.zvx", "Up_1080.zvx", "aax_2160.zvx", "a_x_1080.zvx", "a1x_1080.zvx",
                             "ab_720.zvx"}) {
        put(name, file);
    }
    // A folder named like a cache file is still listed, so the listing goes by name alone.
    fs::create_directory(zvc::cacheDir() / "dir_1080.zvx");
    // Sorted by byte value, where '1' (0x31) < '_' (0x5F) < 'a' (0x61): a1x, a_x, aax, then ab,
    // which is listed once though both of its resolutions exist.
    const std::vector<std::string> want = {"a1x", "a_x", "aax", "ab", "dir"};
    EXPECT_EQ(zvc::listCacheIds(), want);
}

TEST(CacheListing, EmptyWhenTheFolderCannotBeMade) {
    zvtest::TempHome home;
    // A plain file named Library sits where the app folder's path begins, so the cache folder
    // can't be created, and the listing comes back empty.
    std::ofstream(home.path() / "Library") << "a file where a folder should be";
    EXPECT_TRUE(zvc::listCacheIds().empty());
}

}  // namespace
