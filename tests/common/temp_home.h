#pragma once
// Points HOME at a fresh folder for the life of the object, so tests never touch the real one.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zvtest {

class TempHome {
public:
    TempHome() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zvhome.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
        if (const char* old = std::getenv("HOME")) {
            hadHome_ = true;
            oldHome_ = old;
        }
        setenv("HOME", path_.c_str(), 1);
    }
    ~TempHome() {
        if (hadHome_) setenv("HOME", oldHome_.c_str(), 1);
        else unsetenv("HOME");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The per-user folder under this home.
    std::filesystem::path appDir() const { return path_ / "Library" / "Application Support" / "zorvel"; }

private:
    std::filesystem::path path_;
    std::string oldHome_;
    bool hadHome_ = false;
};

}  // namespace zvtest
