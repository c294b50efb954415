#pragma once

// Numbers of the camera file formats: little-endian, taken and put one byte at
// a time, whatever the host's order and alignment.
#include <cstdint>
#include <cstring>

inline std::uint16_t get_u16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

inline std::int16_t get_i16(const unsigned char* p) {
    return std::int16_t(get_u16(p));
}

inline std::uint32_t get_u32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline void put_u16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void put_u32(unsigned char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(v >> (8 * k));
}

inline void put_f64(unsigned char* p, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int k = 0; k < 8; ++k)
        p[k] = static_cast<unsigned char>(bits >> (8 * k));
}
