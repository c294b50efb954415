#pragma once

// SPE files written byte by byte by the tests, and small readers of what the
// plug-in wrote.
#include "api/image.h"
#include "varnok_test/le_bytes.h"
#include "varnok_test/temp_folder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace spe_fixture {

using varnok_test::get;
using varnok_test::put;

// The stored value at column x of file row i: above 16 bits for 32-bit data,
// 0 (background) where the sum is a multiple of 7.
inline std::uint32_t stored_at(int x, int i, int type) {
    std::uint32_t v = std::uint32_t(x) + 1000u * std::uint32_t(i) + 1u;
    v = type == 1 ? v + 100000u : v & 0xffffu;
    return v % 7 == 0 ? 0 : v;
}

// A file of the given header fields holding stored_at; type 1 is 32-bit data,
// any other 16-bit.
inline std::string spe_file(int width, int height, int type, const std::string& text = "",
                            std::uint32_t id = 0x01234567) {
    const int bytes = type == 1 ? 4 : 2;
    std::string file(4100 + std::size_t(width > 0 ? width : 0) *
                                std::size_t(height > 0 ? height : 0) * std::size_t(bytes),
                     '\0');
    put(file, 34, std::uint16_t(height), 2);
    put(file, 42, std::uint16_t(width), 2);
    put(file, 108, std::uint16_t(type), 2);
    put(file, 656, std::uint16_t(height), 2);
    file.replace(724, text.size(), text);
    put(file, 2996, id, 4);
    for (int i = 0; i < height; ++i)
        for (int x = 0; x < width; ++x)
            put(file, 4100 + (std::size_t(i) * std::size_t(width) + std::size_t(x)) * bytes,
                stored_at(x, i, type), bytes);
    return file;
}

// The stored count at column x of file row i of a 16-bit file.
inline std::uint16_t count_at(const std::string& file, int width, int x, int i) {
    return std::uint16_t(
        get(file, 4100 + (std::size_t(i) * std::size_t(width) + std::size_t(x)) * 2, 2));
}

// The information text at 724.
inline std::string text_of(const std::string& file) {
    return std::string(file.c_str() + 724);
}

inline std::unique_ptr<qor::image> image_of(int nx, int ny, float value) {
    auto im = std::make_unique<qor::image>(nx, ny);
    im->clear_values();
    im->fill_data(value);
    return im;
}

} // namespace spe_fixture
