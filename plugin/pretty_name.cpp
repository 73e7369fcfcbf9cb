/*
 * Turns texture ids into display names. It uses the saved catalogue's name when there is one;
 * otherwise it uses the id with underscores as spaces and a capital first letter. The catalogue is
 * parsed again only when its modification time changes, under one mutex shared by all callers.
 * cachedTextures pairs every cached id with this name.
 */
#include "pretty_name.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "zvc/cache.h"
#include "zvc/files.h"

namespace {

// Passed to readFile as the size cap for the catalogue.
constexpr size_t kCatalogCap = 4u * 1024u * 1024u;

void readNames(const std::vector<uint8_t>& bytes, std::map<std::string, std::string>& names) {
    // Parsing without exceptions turns malformed JSON into a discarded value; that fails is_object
    // and leaves names empty.
    nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object()) return;
    auto textures = doc.find("textures");
    if (textures == doc.end() || !textures->is_array()) return;
    for (const auto& t : *textures) {
        if (!t.is_object()) continue;
        auto id = t.find("id");
        auto name = t.find("name");
        if (id == t.end() || name == t.end() || !id->is_string() || !name->is_string()) continue;
        // A later entry with the same id replaces an earlier one, and entries without string id
        // and name are skipped.
        names[id->get<std::string>()] = name->get<std::string>();
    }
}

}  // namespace

std::string prettyName(std::string id) {
    static std::mutex m;
    static std::map<std::string, std::string> names;
    static std::filesystem::file_time_type stamp{};

    {
        std::lock_guard<std::mutex> lock(m);
        std::filesystem::path path = zvc::catalogPath();
        std::error_code ec;
        auto time = std::filesystem::last_write_time(path, ec);
        if (!ec && time != stamp) {
            std::vector<uint8_t> bytes;
            // A failed read keeps the old stamp, so the next call tries again.
            if (zvc::readFile(path, bytes, kCatalogCap)) {
                stamp = time;
                names.clear();
                readNames(bytes, names);
            }
        }
        auto it = names.find(id);
        // An empty catalogue name falls through to the form built from the id.
        if (it != names.end() && !it->second.empty()) return it->second;
    }

    for (char& c : id)
        if (c == '_') c = ' ';
    // For example, old_paper becomes Old paper.
    if (!id.empty()) id[0] = char(std::toupper(static_cast<unsigned char>(id[0])));
    return id;
}

std::vector<std::pair<std::string, std::string>> cachedTextures() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& id : zvc::listCacheIds()) out.emplace_back(id, prettyName(id));
    return out;
}
