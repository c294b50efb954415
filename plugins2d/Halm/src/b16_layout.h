#pragma once

// Where the PCO header keeps its fields.
#include <cstddef>

namespace b16 {

inline constexpr const char* source = "Halm";

inline constexpr std::size_t header_size = 128;
inline constexpr std::size_t size_at = 4; // the header size; readers check its low word
inline constexpr std::size_t width_at = 12;
inline constexpr std::size_t height_at = 16;
inline constexpr std::size_t text_at = 18; // 110 bytes up to the pixels, the zero included
inline constexpr int max_side = 65535;

} // namespace b16
