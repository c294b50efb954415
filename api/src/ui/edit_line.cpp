/*
 * Returns one line of an edit control, counted from 0, without its line end and cut to 260
 * characters; a line past the end gives an empty string.
 */
#include "api/edit_line.h"

std::string edit_line_text(const ui::control& edit, int line) {
    const std::string text = edit.text();
    size_t start = 0;
    for (int i = 0; i < line; ++i) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::string();
        start = end + 1;
    }
    size_t end = text.find('\n', start);
    std::string out = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    if (out.size() > 260)
        out.resize(260);
    return out;
}
