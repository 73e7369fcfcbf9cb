/*
 * Resolves the application's directories under HOME, or /tmp without it, creating them as asked,
 * and reads and writes files through descriptors. Reads go through openRegular, which accepts only
 * regular files; readFile also refuses files above a size cap. writeFile writes to a randomly
 * tagged sibling name, then renames it over the target. validId checks identifiers against a fixed
 * character set.
 */
#include "zvc/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "hex.h"

namespace fs = std::filesystem;

namespace zvc {

fs::path appDir() {
    const char* home = std::getenv("HOME");
    fs::path dir = fs::path(home ? home : "/tmp") / "Library" / "Application Support" / "zorvel";
    std::error_code ec;
    // Errors are ignored; the path is returned whether or not it could be created.
    fs::create_directories(dir, ec);
    return dir;
}

fs::path cacheDir() {
    fs::path dir = appDir() / "cache";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path catalogPath() { return appDir() / "catalog.json"; }
fs::path langPath() { return appDir() / "lang"; }

std::string utf8(const fs::path& p) { return p.string(); }
fs::path fromUtf8(const std::string& s) { return fs::path(s); }

int openRegular(const fs::path& p, int flags, unsigned mode) {
    // O_NONBLOCK lets the open of a FIFO return at once and does nothing to a regular file;
    // O_NOCTTY keeps a terminal in the file's place from becoming the process's own.
    const int fd = ::open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    struct stat st {};
    // fstat runs on the open descriptor, not the path, so the file checked is the one later read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Bytes read until n or the end of the file.
size_t readAll(int fd, uint8_t* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, data + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        // A zero return is end of file; a shortfall shows only in the count returned.
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

bool writeAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool readFile(const fs::path& p, std::vector<uint8_t>& out, size_t cap) {
    const int fd = openRegular(p, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    // The size comes from the same descriptor; if the file has shrunk since, the read falls short
    // and the call fails.
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > cap) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<size_t>(st.st_size);
    out.resize(size);
    const bool whole = readAll(fd, out.data(), size) == size;
    ::close(fd);
    return whole;
}

bool readHead(const fs::path& p, void* buf, size_t n) {
    const int fd = openRegular(p, O_RDONLY);
    if (fd < 0) return false;
    const bool whole = readAll(fd, static_cast<uint8_t*>(buf), n) == n;
    ::close(fd);
    return whole;
}

bool writeFile(const fs::path& p, const void* data, size_t n) {
    // Each random byte becomes two hex digits, so half of kTempTagDigits bytes are drawn.
    uint8_t tag[kTempTagDigits / 2];
    if (!randomBytes(tag, sizeof tag)) return false;
    const std::string tmp = utf8(p) + "." + detail::hexLower(tag, sizeof tag);

    // O_EXCL: never write through something already sitting under the temporary name.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = writeAll(fd, static_cast<const uint8_t*>(data), n);
    const bool closed = ::close(fd) == 0;
    // On any failure the temporary file is removed, so nothing partial stays under either name.
    if (!written || !closed || std::rename(tmp.c_str(), p.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool validId(const std::string& id) {
    // For example "a1" passes, while "_a", "A1" and the single character "a" fail.
    if (id.size() < 2 || id.size() > 63 || id[0] == '_') return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace zvc
