#pragma once

// Small pieces of the header text's grammar, shared by the reader's sources.
#include "api_convert/number_scan.h"

#include <boost/regex.hpp>
#include <string>

namespace tecplot_text {

// A character that may begin a number.
inline bool starts_number(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Where a token of the data test ends.
inline bool ends_token(char c) {
    return is_stream_space(c) || c == ',' || c == '#';
}

// The text's last character other than white space is '='.
inline bool ends_with_equals(const std::string& text) {
    const std::size_t k = text.find_last_not_of(" \t\n\r");
    return k != std::string::npos && text[k] == '=';
}

// Keywords and values compare after ASCII upper-casing only.
inline std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// A pattern in the classic locale, whatever the user's.
inline boost::regex pattern(const char* text,
                            boost::regex::flag_type syntax = boost::regex::extended) {
    boost::regex re;
    re.imbue(std::locale::classic());
    re.assign(text, syntax);
    return re;
}

// Searches the text from a position, the characters before it seen by the
// word boundaries; with anchored the match must begin there.
inline bool search_from(const std::string& text, std::size_t from, const boost::regex& re,
                        boost::smatch& m, bool anchored = false) {
    auto flags = boost::match_default;
    if (from > 0)
        flags |= boost::match_prev_avail;
    if (anchored)
        flags |= boost::match_continuous;
    return boost::regex_search(text.cbegin() + std::ptrdiff_t(from), text.cend(), m, re, flags);
}

} // namespace tecplot_text
