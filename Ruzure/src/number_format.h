#pragma once

// printf's "%e" and "%f" (six digits after the point), whatever the locale.
#include <charconv>
#include <string>

namespace ruzure::detail {

inline void append_number(std::string &out, double value, std::chars_format form) {
    char buffer[400]; // the longest fixed form of a double with six decimals fits
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, form, 6);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

} // namespace ruzure::detail
