#pragma once

// Shared between the sources of the CRW format.
#include "vintra/io_crw.h"

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

namespace crw_io {

inline constexpr const char* source = "Vintra";

// Numbers of the file in its own byte order; nothing is read outside it.
class input {
public:
    input(std::FILE* f, std::uint64_t size, bool big_endian)
        : f_(f), size_(size), big_(big_endian) {}

    std::uint64_t size() const { return size_; }

    // False when the bytes do not all lie in the file or cannot be read.
    bool bytes(std::uint64_t pos, void* out, std::uint64_t n) const {
        if (pos > size_ || n > size_ - pos)
            return false;
        return fseeko(f_, off_t(pos), SEEK_SET) == 0 && std::fread(out, 1, n, f_) == n;
    }
    bool u16(std::uint64_t pos, std::uint16_t& v) const {
        std::uint8_t b[2];
        if (!bytes(pos, b, 2))
            return false;
        v = u16_of(b);
        return true;
    }
    bool u32(std::uint64_t pos, std::uint32_t& v) const {
        std::uint8_t b[4];
        if (!bytes(pos, b, 4))
            return false;
        v = u32_of(b);
        return true;
    }
    std::uint16_t u16_of(const std::uint8_t* b) const {
        return big_ ? std::uint16_t(b[0] << 8 | b[1]) : std::uint16_t(b[1] << 8 | b[0]);
    }
    std::uint32_t u32_of(const std::uint8_t* b) const {
        return big_ ? std::uint32_t(u16_of(b)) << 16 | u16_of(b + 2)
                    : std::uint32_t(u16_of(b + 2)) << 16 | u16_of(b);
    }

private:
    std::FILE* f_;
    std::uint64_t size_;
    bool big_;
};

// Walks the root heap (start, length) and its nested heaps and fills the
// 64-byte model text from the last make-and-model record found; the text
// stays empty when there is none.
void find_model(const input& in, std::uint64_t start, std::uint64_t length, char* model);

} // namespace crw_io
