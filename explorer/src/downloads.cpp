/*
 * Runs downloads one at a time from jobs. enqueue adds a job or merges it with a matching one.
 * nextDownload drops jobs whose texture is no longer in the catalogue and starts a worker for the
 * head job. That worker's continuation calls downloadDone, which pops the head, records the result
 * and starts the next job. The head stays in jobs while its download runs, and downloading is
 * cleared when the queue empties. isCached checks a cached file against the catalogue's digest and
 * size.
 */
#include <filesystem>
#include <system_error>

#include "api/download.h"
#include "app/app.h"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace {

void downloadDone(App& app, const TextureInfo& entry, int quality, const ApiResult& result) {
    bool applyAfter = false;
    // The head is the job that just finished, because nextDownload leaves it in place.
    if (!app.jobs.empty()) {
        applyAfter = app.jobs.front().applyAfter;
        app.jobs.pop_front();
    }
    app.status.clear();
    app.statusIsError = false;
    if (result.ok) {
        app.cached.emplace(entry.id, quality);
        // The downloaded-only filter reads cached, so the view is rebuilt.
        if (app.downloadedOnly) app.rebuildView();
        if (applyAfter) {
            app.finish(entry.id, quality);
            // When result.json couldn't be written the explorer stays open: go on with the queue,
            // so that `downloading` keeps meaning that a download runs.
            if (app.state == 1) return;
        } else {
            app.status = entry.name + (app.spanish ? " descargada." : " downloaded.");
        }
    } else if (result.error != kCancelledCode) {
        app.status = entry.name + ": " + app.errorText(result);
        app.statusIsError = true;
        // Disk and network failures drop the whole queue, and nextDownload then clears
        // downloading.
        if (result.error == kDiskCode || result.error == kNetworkCode) app.jobs.clear();
    }
    app.nextDownload();
}

}  // namespace

void App::enqueue(const std::string& id, int quality, bool applyAfter) {
    // A job with the same id and quality is merged, and a set applyAfter is never cleared.
    for (Job& job : jobs) {
        if (job.id == id && job.quality == quality) {
            job.applyAfter = job.applyAfter || applyAfter;
            return;
        }
    }
    Job job{id, quality, applyAfter};
    // A handed-back apply-after job leaves `downloading` set with no head for the rest of its frame.
    if (applyAfter && downloading && !jobs.empty()) {
        jobs.insert(jobs.begin() + 1, std::move(job));
    } else {
        jobs.push_back(std::move(job));
    }
    if (!downloading) nextDownload();
}

void App::nextDownload() {
    while (!jobs.empty() && !find(jobs.front().id)) jobs.pop_front();
    if (jobs.empty()) {
        downloading = false;
        return;
    }
    downloading = true;
    const TextureInfo entry = *find(jobs.front().id);
    const int q = jobs.front().quality;
    shared->progressDone = 0;
    // Quality 0 reads slot 0; any other quality reads slot 1.
    shared->progressTotal = static_cast<uint64_t>(entry.qualities[q == 0 ? 0 : 1].size);
    // cancel is reset before the worker starts, so an earlier Cancel doesn't carry over to this
    // download.
    shared->cancel = false;
    run([this, s = shared, entry, q] {
        // The callback returns false once the footer has set cancel.
        const HttpProgress progress = [s](uint64_t received, uint64_t) {
            s->progressDone = received;
            return !s->cancel;
        };
        const ApiResult result = downloadTexture(entry, q, progress);
        // The result comes back through a continuation, so downloadDone changes App outside the
        // worker.
        return Continuation([this, entry, q, result] { downloadDone(*this, entry, q, result); });
    });
}

bool isCached(const TextureInfo& entry, int quality) {
    const TextureQuality& want = entry.qualities[quality == 0 ? 0 : 1];
    // A missing digest, a negative size or a different recorded digest rules the file out before
    // it is read.
    if (want.sha256.empty() || want.size < 0 || zvc::cachedSha(entry.id, quality) != want.sha256) return false;
    // A body cut short or altered keeps its header: the size, then the digest of the body, tell.
    std::error_code ec;
    const uintmax_t fileSize = std::filesystem::file_size(zvc::texturePath(entry.id, quality), ec);
    // For example, a 1000-byte body needs a file of exactly kHeaderSize + 1000 bytes.
    if (ec || fileSize != zvc::kHeaderSize + static_cast<uint64_t>(want.size)) return false;
    std::vector<uint8_t> body;
    return zvc::loadTexture(entry.id, quality, body) && body.size() == static_cast<uint64_t>(want.size) &&
           zvc::sha256Hex(body.data(), body.size()) == want.sha256;
}

std::set<std::pair<std::string, int32_t>> cachedOf(const std::vector<TextureInfo>& list) {
    std::set<std::pair<std::string, int32_t>> out;
    for (const TextureInfo& e : list) {
        for (int32_t q : {0, 1}) {
            if (isCached(e, q)) out.emplace(e.id, q);
        }
    }
    return out;
}
