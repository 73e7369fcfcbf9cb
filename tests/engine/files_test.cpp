/*
 * Tests the per-user file helpers. It checks where the app folder and its paths resolve from HOME,
 * capped reads, and writes that replace the whole file through a temporary. It also checks id
 * validation, SHA-256 hex digests, random fill, the Spanish-language choice from a file or the
 * locale variables, and the one-time API base override. Each test builds a TempHome first so that
 * appDir lands inside it. Some tests put FIFOs where files belong and check through
 * returnsPromptly that every reader returns and reports failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "fifo_watchdog.h"
#include "temp_home.h"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace {

namespace fs = std::filesystem;

// Names are sorted so that folder contents compare the same whatever order the directory iterator
// gives.
std::vector<std::string> folderNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void putFile(const fs::path& p, const std::string& content) {
    // The stream is a temporary, so the file is closed at the end of this statement, before any
    // reader opens it.
    std::ofstream(p, std::ios::binary) << content;
}

TEST(AppDir, UnderHomeAndCreated) {
    zvtest::TempHome home;
    // appDir and cacheDir create their folders when asked, but langPath only names the file and
    // never makes it.
    EXPECT_EQ(zvc::appDir(), home.appDir());
    EXPECT_TRUE(fs::is_directory(home.appDir()));
    EXPECT_EQ(zvc::cacheDir(), home.appDir() / "cache");
    EXPECT_TRUE(fs::is_directory(home.appDir() / "cache"));
    EXPECT_EQ(zvc::catalogPath(), home.appDir() / "catalog.json");
    EXPECT_EQ(zvc::langPath(), home.appDir() / "lang");
    EXPECT_FALSE(fs::exists(zvc::langPath()));
}

TEST(AppDir, UnsetHomeFallsBackToTmpAndEmptyHomeIsRelative) {
    zvtest::TempHome home;
    // With HOME unset, the app folder falls back to a fixed path under /tmp.
    unsetenv("HOME");
    EXPECT_EQ(zvc::appDir(), fs::path("/tmp/Library/Application Support/zorvel"));

    // An empty HOME gives a relative path, so the folder is created under the current working
    // directory.
    setenv("HOME", "", 1);
    const fs::path cwd = fs::current_path();
    // Switches into the temp home so the relative folder is made there, and switches back before
    // any check runs.
    fs::current_path(home.path());
    const fs::path relative = zvc::appDir();
    const bool created = fs::is_directory(home.path() / "Library" / "Application Support" / "zorvel");
    fs::current_path(cwd);
    EXPECT_EQ(relative, fs::path("Library/Application Support/zorvel"));
    EXPECT_TRUE(created);
}

class Files : public testing::Test {
protected:
    zvtest::TempHome home;
    // Initialised after home, because members are built in declaration order, so appDir already
    // sees the temporary HOME.
    fs::path dir = zvc::appDir();
};

// The cap is inclusive: a 10-byte file reads with cap 10 and fails with cap 9.
TEST_F(Files, ReadFileHonoursTheInclusiveCap) {
    const fs::path p = dir / "data";
    putFile(p, "0123456789");
    std::vector<uint8_t> out;
    ASSERT_TRUE(zvc::readFile(p, out, 10));
    EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789");

    std::vector<uint8_t> kept = {7, 7};
    EXPECT_FALSE(zvc::readFile(p, kept, 9));
    // A failed read leaves the caller's vector exactly as it was.
    EXPECT_EQ(kept, (std::vector<uint8_t>{7, 7}));
}

TEST_F(Files, ReadFileEmptyMissingAndFolder) {
    putFile(dir / "empty", "");
    std::vector<uint8_t> out = {1};
    // An empty file reads with cap 0 and clears the output.
    ASSERT_TRUE(zvc::readFile(dir / "empty", out, 0));
    EXPECT_TRUE(out.empty());

    std::vector<uint8_t> kept = {1};
    EXPECT_FALSE(zvc::readFile(dir / "missing", kept, 100));
    // A folder fails even with no effective cap. A missing file fails too, and neither touches
    // kept.
    EXPECT_FALSE(zvc::readFile(dir, kept, SIZE_MAX));
    EXPECT_EQ(kept, std::vector<uint8_t>{1});
}

TEST_F(Files, WriteFileCreatesAndReplacesWithoutLeftovers) {
    const fs::path p = dir / "catalog.json";
    // A null pointer with length 0 writes an empty file.
    ASSERT_TRUE(zvc::writeFile(p, nullptr, 0));
    EXPECT_EQ(fs::file_size(p), 0u);

    const std::string first = "first version", second = "2nd";
    ASSERT_TRUE(zvc::writeFile(p, first.data(), first.size()));
    ASSERT_TRUE(zvc::writeFile(p, second.data(), second.size()));
    std::vector<uint8_t> out;
    ASSERT_TRUE(zvc::readFile(p, out, 100));
    EXPECT_EQ(std::string(out.begin(), out.end()), second);
    // After two replacements only the target remains, so no temporary is left beside it.
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{"catalog.json"});
}

TEST_F(Files, WriteFileFailuresLeaveNothingBehind) {
    // A missing parent folder makes the write fail, and the parent is not created.
    EXPECT_FALSE(zvc::writeFile(dir / "absent" / "file", "x", 1));
    EXPECT_FALSE(fs::exists(dir / "absent"));

    // A folder in the target's place makes the rename fail after the temporary was written.
    fs::create_directory(dir / "target");
    putFile(dir / "target" / "inside", "keep");
    EXPECT_FALSE(zvc::writeFile(dir / "target", "x", 1));
    // The temporary written before the failed rename is gone, and the folder in the way is left
    // intact.
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{"target"});
    EXPECT_TRUE(fs::is_directory(dir / "target"));
}

// A FIFO where a per-user file belongs would block an open or read forever, inside the host or on
// the explorer's UI thread. Every reader fails at once as if the file were unreadable.
TEST_F(Files, ReadersRefuseAFifoWithoutBlocking) {
    // A cache file and a plain file are each replaced by a FIFO, one per reader case.
    const fs::path cacheFile = zvc::cacheDir() / "ab_1080.zvx";
    const fs::path plain = dir / "data";
    const struct {
        const char* reader;
        fs::path fifo;
        // Returns true when the reader reported failure.
        std::function<bool()> failed;
    } cases[] = {
        {"readFile", plain, [&] {
             std::vector<uint8_t> out;
             return !zvc::readFile(plain, out, 100);
         }},
        {"readHead", plain, [&] {
             uint8_t head[4];
             return !zvc::readHead(plain, head, sizeof head);
         }},
        {"cachedSha", cacheFile, [] { return zvc::cachedSha("ab", 0).empty(); }},
        {"loadTexture", cacheFile, [] {
             std::vector<uint8_t> out;
             return !zvc::loadTexture("ab", 0, out);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        // Removes the file or FIFO left by the previous case so makeFifo can create a fresh one.
        fs::remove(c.fifo);
        zvtest::makeFifo(c.fifo);
        bool failed = false;
        // The reader runs under returnsPromptly, which must report that it came back rather than
        // blocking on the FIFO.
        EXPECT_TRUE(zvtest::returnsPromptly(c.fifo, [&] { failed = c.failed(); }));
        EXPECT_TRUE(failed);
    }
}

// Going by the table, a valid id is 2 to 63 bytes of lowercase ASCII letters, digits and
// underscores that doesn't start with an underscore. A leading digit or a trailing underscore is
// allowed; UTF-8 letters, an embedded NUL, dots, slashes and spaces are not.
TEST(ValidId, Rule) {
    const std::pair<std::string, bool> cases[] = {
        {"ab", true},
        {"a", false},
        {"", false},
        {"_ab", false},
        {"a_b", true},
        {"ab_", true},
        {"film_grain_35mm", true},
        {"0abc", true},
        {"Ab", false},
        {"aB", false},
        {"a-b", false},
        {"a.b", false},
        {"a/b", false},
        {"a b", false},
        {"\xc3\xa9t\xc3\xa9", false},
        {std::string(63, 'x'), true},
        {std::string(64, 'x'), false},
        {std::string("ab\0c", 4), false},
    };
    for (const auto& [id, valid] : cases) EXPECT_EQ(zvc::validId(id), valid) << '"' << id << '"';
}

TEST(Sha256Hex, KnownDigests) {
    // The standard SHA-256 digests of empty input and of "abc"; the empty case also shows a null
    // pointer is accepted with length 0.
    EXPECT_EQ(zvc::sha256Hex(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(zvc::sha256Hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RandomBytes, FillsTheWholeBuffer) {
    std::vector<uint8_t> a(4096, 0), b(4096, 0);
    ASSERT_TRUE(zvc::randomBytes(a.data(), a.size()));
    ASSERT_TRUE(zvc::randomBytes(b.data(), b.size()));
    // Two 4096-byte fills that differ show the output is not a fixed pattern.
    EXPECT_NE(a, b);
    // Tail bytes left at zero would show a short fill: 64 zero bytes by chance is impossible in practice.
    EXPECT_NE(std::vector<uint8_t>(a.end() - 64, a.end()), std::vector<uint8_t>(64, 0));
}

// Saves and clears the locale variables, restoring them afterwards.
class Language : public testing::Test {
protected:
    // The four variables the language choice reads; SetUp clears them all for each test.
    static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    zvtest::TempHome home;
    std::vector<std::optional<std::string>> saved;

    void SetUp() override {
        for (const char* v : kVars) {
            const char* value = std::getenv(v);
            // Unset is stored as nullopt, so TearDown can tell it apart from an empty value and
            // restore either.
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(v);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); ++i) {
            // saved was filled in kVars order, so index i always pairs with kVars[i].
            if (saved[i]) setenv(kVars[i], saved[i]->c_str(), 1);
            else unsetenv(kVars[i]);
        }
    }
};

struct LangCase {
    // nullopt means no lang file at all, while an empty string means an empty file.
    std::optional<std::string> file;
    // Variables set for this case; the four locale variables not listed stay unset.
    std::vector<std::pair<const char*, const char*>> env;
    bool spanish;
};

// The file decides when it holds a word: after leading blanks, exactly "es" means Spanish, and
// "en", "ES" or "esp" mean not. An empty or blank file defers to the environment. There a LANGUAGE
// list's first entry beats LANG, an empty LANGUAGE is skipped in favour of LC_MESSAGES, and LC_ALL
// beats LC_MESSAGES and LANG. C and POSIX count as not Spanish.
TEST_F(Language, FileFirstThenEnvironment) {
    const LangCase cases[] = {
        {"es", {{"LANG", "en_GB.UTF-8"}}, true},
        {"es\n", {}, true},
        {"  \tes", {}, true},
        {"en", {{"LANG", "es_ES.UTF-8"}}, false},
        {"ES", {{"LANG", "es_ES.UTF-8"}}, false},
        {"esp", {}, false},
        {"", {{"LANG", "es_MX.UTF-8"}}, true},
        {" \n ", {{"LANG", "es_MX.UTF-8"}}, true},
        {std::nullopt, {{"LANG", "en_GB.UTF-8"}}, false},
        {std::nullopt, {{"LANG", "es"}}, true},
        {std::nullopt, {}, false},
        {std::nullopt, {{"LANGUAGE", "es:en"}, {"LANG", "en_US.UTF-8"}}, true},
        {std::nullopt, {{"LANGUAGE", "en:es"}, {"LANG", "es_ES.UTF-8"}}, false},
        {std::nullopt, {{"LANGUAGE", ""}, {"LC_MESSAGES", "es_AR.UTF-8"}, {"LANG", "en_US"}}, true},
        {std::nullopt, {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "es_AR.UTF-8"}}, false},
        {std::nullopt, {{"LC_ALL", "C"}, {"LANG", "es_ES.UTF-8"}}, false},
        {std::nullopt, {{"LANG", "POSIX"}}, false},
    };
    for (const LangCase& c : cases) {
        fs::remove(zvc::langPath());
        if (c.file) putFile(zvc::langPath(), *c.file);
        // Clears all four variables before each case so one case's settings never reach the next.
        for (const char* v : kVars) unsetenv(v);
        std::string trace = c.file ? "file '" + *c.file + "'" : "no file";
        for (const auto& [name, value] : c.env) {
            setenv(name, value, 1);
            trace += std::string(" ") + name + "=" + value;
        }
        EXPECT_EQ(zvc::prefersSpanish(), c.spanish) << trace;
    }
}

// The system's language decides, as for a file that can't be read.
TEST_F(Language, AFifoInPlaceOfTheFileIsNoWord) {
    // A FIFO sits where the lang file belongs, so reading it must neither block nor count as a
    // word, leaving LANG to decide.
    zvtest::makeFifo(zvc::langPath());
    setenv("LANG", "es_ES.UTF-8", 1);
    bool spanish = false;
    EXPECT_TRUE(zvtest::returnsPromptly(zvc::langPath(), [&] { spanish = zvc::prefersSpanish(); }));
    EXPECT_TRUE(spanish);
}

// Read once per process: this is the only test in the binary that asks for it.
TEST(ApiBase, EnvironmentOverridesTheBuildSetting) {
    setenv("ZORVEL_API_BASE", "https://api.example.test", 1);
    EXPECT_STREQ(zvc::apiBase(), "https://api.example.test");
    setenv("ZORVEL_API_BASE", "https://other.example.test", 1);
    EXPECT_STREQ(zvc::apiBase(), "https://api.example.test");
    // Unset for later tests, though apiBase keeps the first value for the rest of the process.
    unsetenv("ZORVEL_API_BASE");
}

}  // namespace
