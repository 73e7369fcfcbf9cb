#include <chrono>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "zvc/files.h"

namespace fs = std::filesystem;

void removeStaleCacheTemps() {
    std::error_code ec;
    fs::directory_iterator it(zvc::cacheDir(), ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        std::error_code timeEc;
        const auto now = fs::file_time_type::clock::now();
        const auto written = fs::last_write_time(p, timeEc);
        if (timeEc || p.extension() == ".zvx") continue;
        // A cache write cut short leaves "<id>_1080.zvx.<8 hex>"; younger ones may still be written.
        if (zvc::utf8(p.filename()).find(".zvx.") == std::string::npos) continue;
        if (now - written > std::chrono::seconds(3600)) fs::remove(p, timeEc);
    }
}
