#pragma once

// Plain byte-mode file input shared by the two readers.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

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

// The packed rows of one read, zero-filled: what a short file lacks reads as
// background. One buffer per thread, kept between reads, so that reading many
// files does not map and clear fresh pages each time.
inline std::vector<std::uint8_t>& zeroed_rows(std::size_t bytes) {
    static thread_local std::vector<std::uint8_t> rows;
    rows.assign(bytes, 0);
    return rows;
}

} // namespace photonics
