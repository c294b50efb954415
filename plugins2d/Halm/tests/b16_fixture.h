#pragma once

// PCO files written byte by byte by the tests, and small readers of what the
// plug-in wrote.
#include "api/image.h"
#include "varnok_test/le_bytes.h"

#include <cstdint>
#include <string>

namespace b16_fixture {

using varnok_test::get;
using varnok_test::put;

// The stored count at column x of stored row i of the test's files: 0
// (background) where x + i is a multiple of 5.
inline std::uint16_t stored_at(int x, int i) {
    return (x + i) % 5 == 0 ? 0 : std::uint16_t(x + 100 * i + 1);
}

// A file of the given header fields holding stored_at; the text is copied
// as it is (no zero added).
inline std::string b16_file(int width, int height, const std::string& text = std::string(1, '\0'),
                            const std::string& magic = "PCO-", std::uint32_t header = 128) {
    std::string file(128 + std::size_t(width) * std::size_t(height) * 2, '\0');
    file.replace(0, magic.size(), magic);
    put(file, 4, header, 4);
    put(file, 12, std::uint16_t(width), 2);
    put(file, 16, std::uint16_t(height), 2);
    file.replace(18, text.size(), text);
    for (int i = 0; i < height; ++i)
        for (int x = 0; x < width; ++x)
            put(file, 128 + (std::size_t(i) * std::size_t(width) + std::size_t(x)) * 2,
                stored_at(x, i), 2);
    return file;
}

// The stored count at column x of stored row i.
inline std::uint16_t count_at(const std::string& file, int width, int x, int i) {
    return std::uint16_t(
        get(file, 128 + (std::size_t(i) * std::size_t(width) + std::size_t(x)) * 2, 2));
}

// The information text at 18, up to its zero.
inline std::string text_of(const std::string& file) {
    return std::string(file.c_str() + 18);
}

} // namespace b16_fixture
