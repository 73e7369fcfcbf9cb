#pragma once
// The per-user folder, whole-file reading and writing, ids, digests, language and API base.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvc {

std::filesystem::path appDir();
std::filesystem::path cacheDir();
std::filesystem::path catalogPath();
std::filesystem::path langPath();

std::string utf8(const std::filesystem::path& p);
std::filesystem::path fromUtf8(const std::string& s);

// A descriptor of p only when p is a regular file, else -1; flags and mode as for open(2). A FIFO
// or device put in the file's place fails at once instead of blocking the open or the reads.
int openRegular(const std::filesystem::path& p, int flags, unsigned mode = 0);
// cap is inclusive; on false `out` must not be used.
bool readFile(const std::filesystem::path& p, std::vector<uint8_t>& out, size_t cap);
// The first n bytes of a regular file; false when it holds fewer.
bool readHead(const std::filesystem::path& p, void* buf, size_t n);
// Through a temporary beside the target and a rename: readers never see half a file. The
// temporary's name is the target's, a dot and kTempTagDigits lower-case hex digits.
inline constexpr size_t kTempTagDigits = 8;
bool writeFile(const std::filesystem::path& p, const void* data, size_t n);

bool randomBytes(void* buf, size_t n);
std::string sha256Hex(const void* data, size_t n);

bool validId(const std::string& id);
bool prefersSpanish();
const char* apiBase();

}  // namespace zvc
