/*
 * Gives tests a scratch folder, guards that put the current folder and environment variables back
 * in their destructors, and whole-file reading and writing. A current_folder_guard declared after
 * a temp_folder ends first, so the process has left the folder when it is removed.
 */
#pragma once

// A fresh folder under the system's temporary folder, removed with its contents.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace varnok_test {

class temp_folder {
public:
    temp_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnok-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself and returns that buffer, so the name is
        // copied before pattern ends.
        char* made = mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~temp_folder() {
        std::error_code ec;
        // A test may have taken away rights on the folder, and without them its contents could not
        // be removed. The error_code forms keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // The folder without a trailing '/'.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Restores the current folder when it ends.
class current_folder_guard {
public:
    current_folder_guard() : saved_(std::filesystem::current_path()) {}
    ~current_folder_guard() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }

private:
    std::filesystem::path saved_;
};

// Sets an environment variable while it lives.
class env_guard {
public:
    env_guard(const char* name, const char* value) : name_(name) {
        // The old value is copied at once, as setenv may invalidate the pointer. had_ tells an
        // unset variable from an empty one.
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        // A null value unsets the variable for the guard's lifetime.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~env_guard() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace varnok_test
