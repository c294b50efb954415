#pragma once

// Little-endian numbers of `size` bytes put into and taken from a byte string
// at a given offset, for files the tests lay out by hand.
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnok_test {

inline void put(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int k = 0; k < size; ++k)
        bytes[at + std::size_t(k)] = char((value >> (8 * k)) & 0xff);
}

inline std::uint64_t get(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int k = 0; k < size; ++k)
        v |= std::uint64_t(static_cast<unsigned char>(bytes[at + std::size_t(k)])) << (8 * k);
    return v;
}

} // namespace varnok_test
