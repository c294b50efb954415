#pragma once

// Photonics files written by the tests: zero-filled FLF files of a given
// length with chosen bytes, and TIF files of 512 rows of 975 bytes with a
// directory giving width and height.
#include "varnok_test/le_bytes.h"
#include "varnok_test/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace photonics_fixture {

// Bytes placed at an offset of a file.
struct patch {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
};

// A zero-filled file of the length (sparse, so large ones cost nothing) with
// the patches written over it.
inline void write_sized(const std::string& path, std::uint64_t length,
                        const std::vector<patch>& patches = {}) {
    { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
    std::filesystem::resize_file(path, length);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const patch& p : patches) {
        out.seekp(std::streamoff(p.offset));
        out.write(reinterpret_cast<const char*>(p.bytes.data()), std::streamsize(p.bytes.size()));
    }
}

// The offset of a byte of an FLF row.
inline std::uint64_t flf_at(int stride, int row, int byte) {
    return 32 + std::uint64_t(row) * std::uint64_t(stride) + std::uint64_t(byte);
}

// The TIF layout: header, 512 rows of 972 pixel bytes and 3 dropped bytes,
// and a directory at the offset whose second and third entries hold width and
// height.
struct tif_file {
    std::uint32_t ifd = 8 + 512 * 975;
    int width = 650;
    int height = 512;
    std::uint8_t pixel_byte = 0;   // fills every row's 972 pixel bytes
    std::uint8_t dropped = 0xFF;   // fills the 3 bytes after each row
    std::vector<patch> rows;       // offsets counted in the 512 x 972 pixel bytes
    std::uint64_t length = 0;      // 0: up to the directory's end

    std::string bytes() const {
        std::string b(8 + 512 * 975, '\0');
        b[0] = b[1] = 'I';
        b[2] = 42;
        varnok_test::put(b, 4, ifd, 4);
        for (int r = 0; r < 512; ++r) {
            std::size_t at = 8 + std::size_t(r) * 975;
            std::fill_n(b.begin() + std::ptrdiff_t(at), 972, char(pixel_byte));
            std::fill_n(b.begin() + std::ptrdiff_t(at + 972), 3, char(dropped));
        }
        for (const patch& p : rows)
            for (std::size_t k = 0; k < p.bytes.size(); ++k) {
                std::uint64_t pos = p.offset + k;
                b[8 + (pos / 972) * 975 + pos % 972] = char(p.bytes[k]);
            }
        // Count, then entries of tag, type, count and value.
        std::string dir(2 + 3 * 12 + 4, '\0');
        dir[0] = 3;
        const std::uint32_t values[3] = {1, std::uint32_t(width), std::uint32_t(height)};
        for (int e = 0; e < 3; ++e) {
            dir[std::size_t(2 + 12 * e)] = char(e + 1);
            dir[std::size_t(2 + 12 * e + 2)] = 3;
            dir[std::size_t(2 + 12 * e + 4)] = 1;
            varnok_test::put(dir, std::size_t(2 + 12 * e + 8), values[e], 4);
        }
        if (ifd < (1u << 30)) {
            if (b.size() < ifd + dir.size())
                b.resize(ifd + dir.size(), '\0');
            b.replace(ifd, dir.size(), dir);
        }
        if (length > 0)
            b.resize(length, '\0');
        return b;
    }

    void write(const std::string& path) const { varnok_test::write_file(path, bytes()); }
};

} // namespace photonics_fixture
