#include <cstdlib>
#include <fstream>
#include <string>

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

}  // namespace

bool prefersSpanish() {
    std::ifstream in(langPath());
    std::string word;
    if (in >> word) return word == "es";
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
