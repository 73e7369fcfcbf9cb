#include "api/thumb.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "zvc/files.h"

namespace {

bool decodes(const std::vector<uint8_t>& bytes, zve::Texture& out) {
    std::string err;  // no thumbnail is all the user sees of a failure
    return zve::decodeJpeg(bytes.data(), bytes.size(), out, err, kThumbLimits);
}

}  // namespace

ThumbFetch fetchThumb(const TextureInfo& entry, zve::Texture& out) {
    const std::string& digest = entry.qualities[1].sha256;
    // Both go into a file name: nothing else may reach the folder or the URL.
    if (!zvc::validId(entry.id)) return ThumbFetch::None;
    if (!std::all_of(digest.begin(), digest.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return ThumbFetch::None;

    const std::filesystem::path folder = zvc::appDir() / "thumbs";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path path = folder / (entry.id + "_" + digest.substr(0, 12) + ".jpg");

    std::vector<uint8_t> bytes;
    if (zvc::readFile(path, bytes, kThumbCap) && decodes(bytes, out)) return ThumbFetch::Decoded;
    // Kept, a file that does not decode would be read at every start and never fetched again.
    std::filesystem::remove(path, ec);

    HttpResponse r = httpRequest("GET", std::string(zvc::apiBase()) + "/v1/thumbs/" + entry.id, {}, {},
                                 kThumbCap, {}, stopAfter(apiDeadline()));
    if (r.status != 200) return ThumbFetch::None;
    if (!decodes(r.body, out)) return ThumbFetch::Undecodable;
    // A thumbnail that cannot be saved is still shown; the next start fetches it again.
    zvc::writeFile(path, r.body.data(), r.body.size());
    return ThumbFetch::Decoded;
}
