// Stand-in for zorvelExplorer in tests: copy it into a test bundle as
// Contents/Resources/zorvelExplorer. It reads its orders from the environment, which the
// launcher hands down from the test process, and carries them out in this order:
//
//   ZV_STANDIN_RECORD=<file>   write <file>: one line "arg <text>" per argv entry (argv[0] first),
//                              then one line "file <name> <size>" per regular file of the session
//                              folder, sorted by name; copy the session's request.json and
//                              frame.rgb, when present, into the folder of <file> under their names.
//   ZV_STANDIN_SLEEP_MS=<n>    sleep n milliseconds.
//   ZV_STANDIN_RESULT=<file>   copy <file> into the session folder as result.json.
//   ZV_STANDIN_SIGNAL=<n>      kill itself with signal n.
//   ZV_STANDIN_EXIT=<n>        exit with code n (0 when unset).
//
// The session folder is the argument after "--session". When an order cannot be carried out the
// stand-in prints why on stderr and exits with 99.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "stand-in explorer: %s\n", why.c_str());
    std::exit(99);
}

const char* order(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

int number(const char* name, const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end) fail(std::string(name) + " is not a number: " + text);
    return static_cast<int>(value);
}

void copyFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) fail("can't copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

void record(const fs::path& file, const std::vector<std::string>& args, const fs::path& session) {
    std::ofstream out(file, std::ios::binary);
    for (const auto& arg : args) out << "arg " << arg << '\n';
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    std::error_code ec;
    if (!session.empty()) {
        for (const auto& entry : fs::directory_iterator(session, ec))
            if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), entry.file_size());
    }
    std::sort(files.begin(), files.end());
    for (const auto& [name, size] : files) out << "file " << name << ' ' << size << '\n';
    if (!out.flush()) fail("can't write " + file.string());
    for (const char* name : {"request.json", "frame.rgb"})
        if (!session.empty() && fs::exists(session / name)) copyFile(session / name, file.parent_path() / name);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    fs::path session;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--session") session = argv[i + 1];

    if (const char* file = order("ZV_STANDIN_RECORD")) record(file, args, session);
    if (const char* ms = order("ZV_STANDIN_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(number("ZV_STANDIN_SLEEP_MS", ms)));
    if (const char* file = order("ZV_STANDIN_RESULT")) {
        if (session.empty()) fail("ZV_STANDIN_RESULT without --session");
        copyFile(file, session / "result.json");
    }
    if (const char* sig = order("ZV_STANDIN_SIGNAL")) {
        std::raise(number("ZV_STANDIN_SIGNAL", sig));
        fail("still alive after signal " + std::string(sig));
    }
    if (const char* code = order("ZV_STANDIN_EXIT")) return number("ZV_STANDIN_EXIT", code);
    return 0;
}
