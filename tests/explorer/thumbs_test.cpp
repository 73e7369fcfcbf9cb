#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "crafted_jpeg.h"

namespace fs = std::filesystem;
using namespace zvtest;

namespace {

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
        const FakePlatform::Image& img = platform.created.at(reinterpret_cast<uintptr_t>(t->tex) - 1);
        ASSERT_EQ(img.w, t->texture.width);
        ASSERT_EQ(img.h, t->texture.height);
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
        fs::remove_all(home.appDir() / "thumbs");
        ASSERT_TRUE(server().reset());
        ASSERT_TRUE(server().control(c.rule));
        App& a = started();
        EXPECT_EQ(server().hits("/v1/thumbs/grain"), c.hits);
        EXPECT_EQ(thumbOf(a, "grain") != nullptr, c.shown);
        EXPECT_EQ(a.thumbs.size(), c.shown ? 6u : 5u);
        EXPECT_EQ(a.pendingThumbs, 0) << "every entry gets exactly one continuation";
        app.reset();
    }
}

TEST_F(AppTest, ACachedThumbnailThatDoesNotDecodeStaysAndIsNotFetched) {
    const std::vector<uint8_t> bomb = jpegDeclaring(16000, 16000);
    // Bytes that are no JPEG, and a few that declare 16000x16000 pixels.
    for (const std::string& content : {std::string("broken"), std::string(bomb.begin(), bomb.end())}) {
        SCOPED_TRACE(content.size());
        App& a = started();
        const TextureInfo grain = *a.find("grain");
        const fs::path file =
            home.appDir() / "thumbs" / ("grain_" + grain.qualities[1].sha256.substr(0, 12) + ".jpg");
        {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        }
        app.reset();
        ASSERT_TRUE(server().reset());
        App& b = started();
        EXPECT_EQ(server().hits("/v1/thumbs/grain"), 0);
        EXPECT_EQ(server().hits("/v1/thumbs/dust"), 0);
        EXPECT_EQ(thumbOf(b, "grain"), nullptr);
        EXPECT_EQ(b.thumbs.size(), 5u);
        EXPECT_TRUE(fs::exists(file));
        app.reset();
    }
}

TEST_F(AppTest, EntriesWithoutAUsableDigestGetNoThumbnailButAContinuation) {
    App& a = started();
    std::vector<TextureInfo> list = {entry("aa"), entry("bb"), entry("cc"), entry("dd"), entry("ee")};
    list[0].qualities[1].sha256 = std::string(64, 'z');
    const size_t before = a.thumbs.size();
    a.catalogLoaded(list);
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
