#pragma once

// Plain byte-mode file input shared by the two readers.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace photonics {

inline constexpr const char* source = "Ruvel";

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

inline file_ptr open_bytes(const std::string& path) {
    return file_ptr(std::fopen(path.c_str(), "rb"));
}

// The file's length in bytes; false when it cannot be taken.
inline bool file_length(std::FILE* f, std::uint64_t& length) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0)
        return false;
    length = std::uint64_t(st.st_size);
    return true;
}

} // namespace photonics
