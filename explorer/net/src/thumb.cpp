#include "api/thumb.h"

#include <algorithm>
#include <cctype>

#include "zvc/files.h"

bool fetchThumb(const TextureInfo& entry, std::vector<uint8_t>& out) {
    const std::string& digest = entry.qualities[1].sha256;
    // Both go into a file name: nothing else may reach the folder or the URL.
    if (!zvc::validId(entry.id)) return false;
    if (!std::all_of(digest.begin(), digest.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;

    const std::filesystem::path folder = zvc::appDir() / "thumbs";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path path = folder / (entry.id + "_" + digest.substr(0, 12) + ".jpg");

    std::vector<uint8_t> cached;
    if (zvc::readFile(path, cached, kThumbCap) && !cached.empty()) {
        out = std::move(cached);
        return true;
    }
    HttpResponse r = httpRequest("GET", std::string(zvc::apiBase()) + "/v1/thumbs/" + entry.id, {}, {},
                                 kThumbCap, {}, stopAfter(apiDeadline()));
    if (r.status != 200) return false;
    out = std::move(r.body);
    // A thumbnail that cannot be saved is still shown; the next start fetches it again.
    zvc::writeFile(path, out.data(), out.size());
    return true;
}
