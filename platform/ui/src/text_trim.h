#pragma once

#include <string>

namespace ui::detail {

// The text without the blanks and tabs round it.
inline std::string trim_blanks(const std::string &s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace ui::detail
