#pragma once

// Help identifiers (0x10000 + command, 0x20000 + dialog) to help topics, read
// from a ".map" file of lines "<name> <hexadecimal identifier> <topic>".
#include <cstdint>
#include <map>
#include <string>

class HelpMap {
public:
    HelpMap() = default;

    // Remembers the default topic and reads the file when it opens: a later line
    // for an identifier replaces the earlier; reading stops at the first line
    // that does not give the three fields.
    void load(const std::string& path, const std::string& default_topic);
    // The topic stored under the identifier, else the default topic.
    const std::string& lookup(std::uint32_t id) const;

private:
    std::map<std::uint32_t, std::string> topics_;
    std::string default_topic_;
};
