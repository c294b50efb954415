#pragma once

// The "key=value" lines of one section of a settings file's text, in the
// order the file holds them.
#include <sstream>
#include <string>
#include <vector>

namespace varnok_test {

inline std::vector<std::string> section_lines(const std::string &text,
                                              const std::string &section) {
    std::istringstream in(text);
    std::vector<std::string> out;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[')
            inside = line == "[" + section + "]";
        else if (inside && !line.empty())
            out.push_back(line);
    }
    return out;
}

} // namespace varnok_test
