#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "zvc/files.h"

namespace zvc {

namespace {

// The locale environment in gettext's order of precedence; LANGUAGE is a list, its head counts.
std::string systemLanguage() {
    if (const char* list = std::getenv("LANGUAGE")) {
        const std::string all(list);
        const std::string head = all.substr(0, all.find(':'));
        if (!head.empty()) return head;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

// The file holds two bytes; anything much longer is not one we wrote.
constexpr size_t kLangCap = 4096;

// The first word as a stream would read it: leading blanks skipped, up to the next blank.
std::string firstWord(const std::vector<uint8_t>& bytes) {
    const auto blank = [](uint8_t c) { return std::isspace(c) != 0; };
    const auto begin = std::find_if_not(bytes.begin(), bytes.end(), blank);
    return std::string(begin, std::find_if(begin, bytes.end(), blank));
}

}  // namespace

bool prefersSpanish() {
    std::vector<uint8_t> bytes;
    const std::string word = readFile(langPath(), bytes, kLangCap) ? firstWord(bytes) : std::string();
    if (!word.empty()) return word == "es";
    const std::string lang = systemLanguage();
    if (lang == "C" || lang == "POSIX") return false;
    return lang.compare(0, 2, "es") == 0;
}

const char* apiBase() {
    static const std::string base = [] {
        const char* env = std::getenv("ZORVEL_API_BASE");
        return std::string(env && *env ? env : ZORVEL_API_BASE_DEFAULT);
    }();
    return base.c_str();
}

}  // namespace zvc
