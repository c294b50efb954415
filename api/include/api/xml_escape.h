#pragma once

// Text for XML (and HTML) files: &, <, >, " and carriage returns written as
// entities; in attribute values also tab and line feed, which a parser would
// otherwise turn into blanks. Everything else byte for byte.
#include <string>
#include <string_view>

void append_xml_escaped(std::string& out, std::string_view text, bool attribute = false);

inline std::string xml_escaped(std::string_view text, bool attribute = false) {
    std::string out;
    out.reserve(text.size());
    append_xml_escaped(out, text, attribute);
    return out;
}
