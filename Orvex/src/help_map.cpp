/*
 * Reads lines of name, hexadecimal id and topic into a table, then answers lookups by id, giving
 * the default topic for an unknown one.
 */
#include "orvex/help_map.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A hexadecimal word with an optional "0x", as "%x" reads one, within 32 bits.
bool parse_hex(const std::string& word, std::uint32_t& value) {
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    // strtoull reports overflow through errno and does not clear it on success, so an old ERANGE
    // would reject a good word.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(word.c_str(), &end, 16);
    if (end == word.c_str() || *end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull)
        return false;
    value = std::uint32_t(v);
    return true;
}

} // namespace

void HelpMap::load(const std::string& path, const std::string& default_topic) {
    default_topic_ = default_topic;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string name, id_text, topic;
        std::uint32_t id = 0;
        // Reading ends at the first line that does not fit, a blank one included; topics stored so
        // far stay.
        if (!(words >> name >> id_text >> topic) || !parse_hex(id_text, id))
            break;
        // A repeated id keeps its last topic.
        topics_[id] = topic;
    }
}

const std::string& HelpMap::lookup(std::uint32_t id) const {
    auto it = topics_.find(id);
    return it == topics_.end() ? default_topic_ : it->second;
}
