#pragma once

#include <string>

namespace ui {

// A font as the program asks for it; the face holds at most 31 characters. A
// negative height is the character height in pixels, a positive one the cell
// height (ascent + descent).
constexpr int LF_FACESIZE = 32;
struct log_font {
    std::string face;
    int height = 12;
    int weight = 400; // 400 normal, 700 bold
    bool italic = false;
    bool operator==(const log_font &) const = default;
};

} // namespace ui
