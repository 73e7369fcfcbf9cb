#include <chrono>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace fs = std::filesystem;

void removeStaleCacheTemps() {
    std::error_code ec;
    fs::directory_iterator it(zvc::cacheDir(), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        // The cache folder may be a link into a folder of the user's own: only names that a cut-short
        // cache write leaves are ever touched.
        if (!zvc::isCacheTemporary(zvc::utf8(p.filename()))) continue;
        std::error_code timeEc;
        const auto now = fs::file_time_type::clock::now();
        const auto written = fs::last_write_time(p, timeEc);
        // Younger ones may still be being written.
        if (!timeEc && now - written > std::chrono::seconds(3600)) fs::remove(p, timeEc);
    }
}
