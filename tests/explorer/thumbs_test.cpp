/*
 * Checks how App loads catalogue thumbnails from the test server through the fake platform. Each
 * thumbnail is decoded into an opaque texture and saved under the app folder in thumbs, named by
 * id and a digest prefix. A failed fetch is retried once, and a cached file that does not decode
 * within the thumbnail limits is fetched again. pendingThumbs must return to zero after every
 * entry finishes.
 */
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "crafted_jpeg.h"
#include "zvc/files.h"

namespace fs = std::filesystem;
using namespace zvtest;

namespace {

// The name is the id plus the first 12 characters of the quality-1 sha256. find is dereferenced
// without a check, so the id must be in the catalogue.
fs::path thumbFile(const App& a, const std::string& id) {
    return zvc::appDir() / "thumbs" / (id + "_" + a.find(id)->qualities[1].sha256.substr(0, 12) + ".jpg");
}

// Returns nullptr when no thumbnail was installed for the id.
const App::Thumb* thumbOf(const App& a, const std::string& id) {
    auto it = a.thumbs.find(id);
    return it == a.thumbs.end() ? nullptr : &it->second;
}

TEST_F(AppTest, ThumbnailsArriveAsOpaqueTexturesAndAreKeptOnDisk) {
    App& a = started();
    ASSERT_EQ(a.catalog.size(), 6u);
    EXPECT_EQ(a.pendingThumbs, 0);
    ASSERT_EQ(a.thumbs.size(), 6u);
    ASSERT_EQ(platform.created.size(), 6u);
    for (const TextureInfo& e : a.catalog) {
        const App::Thumb* t = thumbOf(a, e.id);
        ASSERT_NE(t, nullptr) << e.id;
        ASSERT_GT(t->texture.width, 0);
        // The texture handle, less one, indexes the image the fake platform recorded for it.
        const FakePlatform::Image& img = platform.created.at(reinterpret_cast<uintptr_t>(t->tex) - 1);
        ASSERT_EQ(img.w, t->texture.width);
        ASSERT_EQ(img.h, t->texture.height);
        // Texture pixels are 3 bytes each and platform pixels are 4, so pixel i's green sits at
        // 3i+1 and 4i+1; alpha must be 255.
        for (size_t i = 0; i < t->texture.pixels.size() / 3; ++i) {
            ASSERT_EQ(img.rgba[4 * i + 1], t->texture.pixels[3 * i + 1]);
            ASSERT_EQ(img.rgba[4 * i + 3], 255);
        }
        EXPECT_TRUE(fs::exists(home.appDir() / "thumbs" / (e.id + "_" + e.qualities[1].sha256.substr(0, 12) + ".jpg")));
    }
}

TEST_F(AppTest, AThumbnailIsRetriedOnceAfterAFailure) {
    struct Case {
        const char* rule;
        int hits;
        bool shown;
    };
    // A 404 or a 500 once gets a second request that succeeds; five 404s stop after two requests.
    // A 200 whose body is not a JPEG is not requested again.
    const Case cases[] = {
        {R"({"path":"/v1/thumbs/grain","status":404,"body":"{\"error\":\"not_found\"}","times":1})", 2, true},
        {R"({"path":"/v1/thumbs/grain","status":404,"body":"{\"error\":\"not_found\"}","times":5})", 2, false},
        {R"({"path":"/v1/thumbs/grain","status":500,"body":"","times":1})", 2, true},
        // Bytes that aren't a JPEG are not fetched again.
        {R"({"path":"/v1/thumbs/grain","status":200,"body":"not a jpeg","times":5})", 1, false},
        {R"({"path":"/v1/thumbs/grain","status":200,"body":"","times":5})", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Clearing the disk cache makes every case fetch from the server.
        fs::remove_all(home.appDir() / "thumbs");
        ASSERT_TRUE(server().reset());
        ASSERT_TRUE(server().control(c.rule));
        App& a = started();
        EXPECT_EQ(server().hits("/v1/thumbs/grain"), c.hits);
        EXPECT_EQ(thumbOf(a, "grain") != nullptr, c.shown);
        EXPECT_EQ(a.thumbs.size(), c.shown ? 6u : 5u);
        EXPECT_EQ(fs::exists(thumbFile(a, "grain")), c.shown) << "a file is kept only when it decodes";
        EXPECT_EQ(a.pendingThumbs, 0) << "every entry gets exactly one continuation";
        // The App is destroyed before the next case starts another one.
        app.reset();
    }
}

// A cached file is used only when it decodes under the thumbnail limits; else it is fetched again.
TEST_F(AppTest, ACachedThumbnailThatDoesNotDecodeIsReplaced) {
    const auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    const struct {
        std::string content;
        int32_t widthShown;  // the server's thumbnail is 160 wide
    } cases[] = {
        {"broken", 160},
        {text(jpegDeclaring(16000, 16000)), 160},
        {text(jpegDeclaring(1025, 8)), 160},
        {text(jpegDeclaring(8, 1025)), 160},
        {text(jpegDeclaring(1024, 8)), 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widthShown);
        SCOPED_TRACE(c.content.size());
        App& a = started();
        const fs::path file = thumbFile(a, "grain");
        {
            // The inner scope closes the stream so the bytes are on disk before the restart.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        }
        app.reset();
        ASSERT_TRUE(server().reset());
        App& b = started();
        const bool fromFile = c.widthShown != 160;
        EXPECT_EQ(server().hits("/v1/thumbs/grain"), fromFile ? 0 : 1);
        EXPECT_EQ(server().hits("/v1/thumbs/dust"), 0);
        ASSERT_NE(thumbOf(b, "grain"), nullptr);
        EXPECT_EQ(thumbOf(b, "grain")->texture.width, c.widthShown);
        EXPECT_EQ(b.thumbs.size(), 6u);
        std::ifstream in(file, std::ios::binary);
        const std::string kept(std::istreambuf_iterator<char>(in), {});
        // A file that was used stays as written; one that failed is overwritten by the fetched
        // thumbnail.
        EXPECT_EQ(kept == c.content, fromFile);
        app.reset();
    }
}

TEST_F(AppTest, EntriesWithoutAUsableDigestGetNoThumbnailButAContinuation) {
    App& a = started();
    std::vector<TextureInfo> list = {entry("aa"), entry("bb"), entry("cc"), entry("dd"), entry("ee")};
    // 64 'z' characters is not a hex digest, so aa is never requested.
    list[0].qualities[1].sha256 = std::string(64, 'z');
    const size_t before = a.thumbs.size();
    a.catalogLoaded(list);
    // All five entries count as pending, including aa, and each one still brings the count down
    // when it finishes.
    EXPECT_EQ(a.pendingThumbs, 5);
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.pendingThumbs, 0);
    EXPECT_EQ(a.thumbs.size(), before);
    EXPECT_EQ(server().hits("/v1/thumbs/aa"), 0);
    EXPECT_EQ(server().hits("/v1/thumbs/bb"), 2);
}

TEST_F(AppTest, AnEmptyCatalogueLeavesNothingPending) {
    App& a = started();
    a.catalogLoaded({});
    EXPECT_EQ(a.pendingThumbs, 0);
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.pendingThumbs, 0);
}

}  // namespace
