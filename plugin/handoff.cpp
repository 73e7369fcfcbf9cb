// One explorer session for a layer: the session folder, the request and the frame going out,
// the explorer's choice coming back.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "lang.h"
#include "launcher.h"
#include "layer_values.h"
#include "log.h"
#include "session_files.h"
#include "zorvel.h"
#include "zvc/files.h"
#include "zve/blend.h"

namespace fs = std::filesystem;

namespace {

// Name collisions are retried with fresh random names; anything else is a real failure.
constexpr int kFolderAttempts = 8;

std::string sessionName() {
    unsigned char bytes[8] = {};  // a failed draw leaves zeros, and a taken name is retried
    zvc::randomBytes(bytes, sizeof bytes);
    std::string name = "zorvel-";
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name;
}

// The folder holds the user's frame: readable by the user alone.
bool makeSessionFolder(fs::path& out, std::error_code& ec) {
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return false;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        out = tmp / sessionName();
        if (::mkdir(out.c_str(), 0700) == 0) return true;
        ec = std::error_code(errno, std::generic_category());
        if (errno != EEXIST) return false;
    }
    return false;
}

// Removes the folder on every way out of the session, an exception from the host included.
struct SessionFolder {
    fs::path path;
    ~SessionFolder() { remove(); }
    void remove() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
        path.clear();
    }
};

}  // namespace

void Zorvel::talkToExplorer(int i, double t) {
    SessionFolder folder;
    std::error_code ec;
    if (!makeSessionFolder(folder.path, ec)) {
        folder.path.clear();
        logf("can't create session folder: %s", ec.message().c_str());
        return;
    }
    Layer& l = layers[size_t(i)];
    const auto missingBefore = missingTextures();

    SessionRequest request;
    request.hwnd = hostWindow();
    request.missing = missingBefore;
    request.layer = i + 1;
    request.current = l.textureId->getValue();
    request.quality = qualityOf(l);
    request.params = readParams(l, t);
    int w = 0, h = 0;
    if (writeFrame(folder.path / "frame.rgb", t, w, h)) {
        request.frameW = w;
        request.frameH = h;
    }
    const std::string text = requestJson(request);

    bool ok = false;
    std::string failure;
    if (zvc::writeFile(folder.path / "request.json", text.data(), text.size()))
        ok = runExplorer(folder.path, failure);

    std::vector<uint8_t> result;
    const bool haveResult = ok && zvc::readFile(folder.path / "result.json", result, kResultCap);
    folder.remove();

    if (haveResult) applyResult(i, t, std::string(result.begin(), result.end()));
    logf("explorer layer=%d %s%s%s", i + 1, haveResult ? "applied" : "closed", failure.empty() ? "" : " ",
         failure.c_str());
    if (!ok)
        sendMessage(OFX::Message::eMessageError, "",
                    tr("The zorvel explorer could not be opened. Reinstall zorvel.",
                       "No se pudo abrir el explorador de zorvel. Vuelve a instalar zorvel."));

    refreshPickOptions();
    refreshAll(t);
    // A texture that only arrived in the cache changes no parameter; the host must render anyway.
    if (missingTextures() != missingBefore) refresh->setValue(refresh->getValue() + 1);
}

bool Zorvel::writeFrame(const fs::path& path, double t, int& w, int& h) {
    std::unique_ptr<OFX::Image> image;
    try {
        image.reset(source->fetchImage(t));
    } catch (...) {
        return false;
    }
    if (!image) return false;
    const OfxRectI b = image->getBounds();
    if (image->getPixelDepth() != OFX::eBitDepthFloat || image->getPixelComponents() != OFX::ePixelComponentRGBA ||
        b.x2 <= b.x1 || b.y2 <= b.y1)
        return false;
    if (!image->getPixelAddress(b.x1, b.y1) || !image->getPixelAddress(b.x1, b.y2 - 1)) {
        logf("preview frame not in CPU memory");
        return false;
    }
    const int64_t sourceW = int64_t(b.x2) - b.x1;
    const int64_t sourceH = int64_t(b.y2) - b.y1;
    w = kFrameWidth;
    h = frameHeight(sourceW, sourceH);

    // First file row = the source's bottom row; nearest pixel, no filtering.
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 0);
    uint8_t* out = rgb.data();
    for (int row = 0; row < h; ++row) {
        const int y = int(b.y1 + row * sourceH / h);
        for (int col = 0; col < w; ++col, out += 3) {
            const int x = int(b.x1 + col * sourceW / w);
            const auto* px = static_cast<const float*>(image->getPixelAddress(x, y));
            if (!px) continue;
            out[0] = frameByte(px[0]);
            out[1] = frameByte(px[1]);
            out[2] = frameByte(px[2]);
        }
    }
    return zvc::writeFile(path, rgb.data(), rgb.size());
}

void Zorvel::applyResult(int i, double t, const std::string& text) {
    const ExplorerChoice c = readChoice(text);
    if (c.status == ExplorerChoice::NotObject) return;
    if (c.status == ExplorerChoice::Bad) {
        logf("bad explorer result: %s", c.error.c_str());
        return;
    }
    if (!zvc::validId(c.id)) return;

    refreshPickOptions();
    Layer& l = layers[size_t(i)];
    l.textureId->setValue(c.id);
    syncQualityOptions(l, c.id);
    // 4K is offered only when its file is there; a result naming 4K without it would set an
    // option that does not exist.
    if (c.quality == 1 && l.quality->getNOptions() < 2) l.quality->appendOption("4K");
    l.quality->setValue(c.quality);
    l.pick->setValue(c.id);
    if (l.blend->getValue() != c.blend) l.blend->setValue(c.blend);
    if (l.fit->getValue() != c.fit) l.fit->setValue(c.fit);

    if (c.status == ExplorerChoice::BadOpacity) {
        logf("bad explorer result: %s", c.error.c_str());
        return;
    }
    if (c.hasOpacity) {
        if (l.opacity->getNumKeys() > 0) l.opacity->setValueAtTime(t, c.opacity);
        else l.opacity->setValue(c.opacity);
    }
    logf("applied layer%d: %s%s%s", i + 1, c.id.c_str(), c.quality == 1 ? " 4K " : " 1080p ",
         zve::blendName(zve::Blend(c.blend)));
}
