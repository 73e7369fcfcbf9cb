/*
 * Prepares the catalogue for display. catalogLoaded moves uncategorised entries last and counts
 * entries per category into categories. rebuildView fills view with indexes into catalog that pass
 * the category, downloaded-only and search filters. Because view holds positions, it is rebuilt
 * after catalog, category, downloadedOnly or cached change.
 */
#include <algorithm>
#include <cstring>
#include <map>

#include "app/app.h"

namespace {

// Only A to Z fold: the search must not depend on the C locale.
void lowerAscii(std::string& s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string searchText(const TextureInfo& e) {
    std::string text = e.name + ' ' + e.id + ' ' + e.category;
    for (const std::string& tag : e.tags) text += ' ' + tag;
    lowerAscii(text);
    return text;
}

}  // namespace

void App::catalogLoaded(std::vector<TextureInfo> list) {
    catalog = std::move(list);
    // stable_partition keeps the server's order within each group while moving entries without a
    // category to the end.
    std::stable_partition(catalog.begin(), catalog.end(),
                          [](const TextureInfo& e) { return !e.category.empty(); });
    loaded = true;

    // std::map sorts by name, so the empty category would come first; the partition below moves it
    // last.
    std::map<std::string, int32_t> counts;
    for (const TextureInfo& e : catalog) ++counts[e.category];
    categories.assign(counts.begin(), counts.end());
    std::stable_partition(categories.begin(), categories.end(),
                          [](const auto& c) { return !c.first.empty(); });

    rebuildView();
    // A selection that isn't in the new catalogue is dropped.
    if (!find(selected)) selected.clear();
    loadThumbs();

    // Queues, without applying, the missing textures that the catalogue knows and that aren't
    // cached at that quality.
    for (const auto& [id, q] : request.missing) {
        if (find(id) && !cached.count({id, q})) {
            ++missingQueued;
            enqueue(id, q, false);
        }
    }
}

void App::rebuildView() {
    view.clear();
    // strnlen stops at the buffer's first NUL, or at its size if it has none.
    std::string query(search.data(), strnlen(search.data(), search.size()));
    lowerAscii(query);
    for (size_t i = 0; i < catalog.size(); ++i) {
        const TextureInfo& e = catalog[i];
        if (category != "*" && category != e.category) continue;
        if (downloadedOnly && !cached.count({e.id, 0}) && !cached.count({e.id, 1})) continue;
        // Both sides are folded the same way, so a query of "Wood" matches a tag of "wood".
        if (!query.empty() && searchText(e).find(query) == std::string::npos) continue;
        view.push_back(static_cast<int32_t>(i));
    }
}
