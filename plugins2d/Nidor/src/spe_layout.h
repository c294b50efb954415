#pragma once

// Where the SPE header keeps what this suite writes and reads.
#include <cstddef>
#include <cstdint>

namespace spe {

inline constexpr const char* source = "Nidor";

inline constexpr std::size_t header_size = 4100;
inline constexpr std::size_t date_at = 20; // MM/DD/YY and a zero
inline constexpr std::size_t height_at = 34;
inline constexpr std::size_t width_at = 42;
inline constexpr std::size_t type_at = 108;
inline constexpr std::size_t rows_at = 656; // the height again; the one readers take
inline constexpr std::size_t version_at = 688;
inline constexpr std::size_t text_at = 724;
inline constexpr std::size_t id_at = 2996; // the text and its zero end before it
inline constexpr std::uint32_t id_value = 0x01234567;

inline constexpr std::uint16_t type_u32 = 1;
inline constexpr std::uint16_t type_u16 = 3;

// Counts of a written file: 0 is background, the rest carry values.
inline constexpr int max_count = 32767;

} // namespace spe
