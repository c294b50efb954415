#include "api_convert/key_word.h"

#include "api_convert/field_file_text.h"
#include "api_convert/whole_file.h"

#include <cstring>

namespace {

// The file read as text: each CR LF pair becomes its LF, the rest stays, and
// blanks pad it to its length in bytes (a read in text mode gives fewer
// characters than the file has bytes).
template <class Map> void append_as_text(const std::string &bytes, std::string &text, Map map) {
    const std::size_t length = bytes.size();
    text.reserve(text.size() + length);
    std::size_t produced = 0;
    for (std::size_t k = 0; k < length; ++k) {
        char c = bytes[k];
        if (c == '\r' && k + 1 < length && bytes[k + 1] == '\n')
            continue;
        if (!map(c))
            return;
        text += c;
        ++produced;
    }
    text.append(length - produced, ' ');
}

} // namespace

bool key_word::read_count(std::span<const std::string> table, int k) {
    count = 0;
    if (table.empty())
        return false;
    const std::string &entry = table[0];
    std::size_t p = 1;
    while (p < entry.size() && entry[p] == ' ')
        ++p;
    long long n = 0;
    for (; p < entry.size() && entry[p] >= '0' && entry[p] <= '9'; ++p)
        n = n > 100000000 ? n : n * 10 + (entry[p] - '0');
    count = int(n);
    // Entries the table does not hold are out of range too.
    return k >= 1 && k <= count && std::size_t(k) < table.size();
}

bool key_word::get_keyword(std::span<const std::string> table, int k, std::string &keyword) {
    if (!read_count(table, k))
        return false;
    keyword = table[std::size_t(k)];
    return true;
}

bool key_word::find_keyword(std::string_view text, std::span<const std::string> table, int k,
                            std::size_t &position) {
    if (!read_count(table, k))
        return false;
    const std::string &keyword = table[std::size_t(k)];
    const std::size_t at = keyword.empty() ? std::string_view::npos : text.find(keyword);
    // The search ends at the text's first NUL.
    if (at == std::string_view::npos || std::memchr(text.data(), '\0', at + keyword.size())) {
        position = std::string_view::npos;
        return false;
    }
    position = at + keyword.size() - 1;
    return true;
}

bool key_word::text_after(const std::string &text, std::span<const std::string> table, int k,
                          std::string &after) {
    after.clear();
    std::size_t position;
    if (!find_keyword(text, table, k, position))
        return false;
    after = text.substr(position);
    return true;
}

bool key_word::count_quoted_words(const std::string &text, int &n) {
    n = 0;
    const char *p = text.data(), *end = p + text.size();
    std::string_view w;
    while (scan_word(p, end, w)) {
        if (w[0] != '"')
            return true;
        ++n;
    }
    return false;
}

bool key_word::read_quoted_word(const std::string &text, std::string &word,
                                const std::string &prefix) {
    word = prefix;
    const char *p = text.data();
    std::string_view w;
    if (!scan_word(p, p + text.size(), w) || w[0] != '"')
        return false;
    const std::size_t close = w.find('"', 1);
    word += w.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    return close != std::string_view::npos;
}

bool key_word::read_quoted_names(const std::string &text, std::span<std::string> names, int n,
                                 const std::string &prefix) {
    if (n < 1 || names.size() < std::size_t(n))
        return false;
    const char *p = text.data(), *end = p + text.size();
    for (int i = 0; i < n; ++i) {
        std::string_view w;
        scan_word(p, end, w);
        std::string name;
        if (!read_quoted_word(std::string(w), name, prefix))
            return false;
        if (!name.empty())
            names[std::size_t(i)] = name;
    }
    return true;
}

bool key_word::load_text(const std::string &path, std::string &text) {
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    text.assign(2, ' ');
    append_as_text(bytes, text, [](char &) { return true; });
    return true;
}

void replace_all(std::string &text, const std::string &from, const std::string &to) {
    if (from.empty())
        return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

bool load_scan_text(const std::string &path, const std::string &first_word, std::string &text) {
    text.clear();
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    const char *p = bytes.data();
    std::string_view w;
    if (!scan_word(p, bytes.data() + bytes.size(), w) || w != first_word)
        return false;
    text.assign(2, ' ');
    append_as_text(bytes, text, [](char &c) {
        if (c == '\0')
            return false;
        if (c == '\t' || c == '\n' || c == '\r' || c == '\xff')
            c = ' ';
        return true;
    });
    return true;
}
