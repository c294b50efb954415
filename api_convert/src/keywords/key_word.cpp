#include "api_convert/key_word.h"

#include "api_convert/field_file_text.h"
#include "api_convert/whole_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Tab, line feed, carriage return and 0xFF as a blank; a select without a
// branch, so that the loops over a whole file vectorise.
inline char blanked(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    const unsigned char blank = static_cast<unsigned char>(
        -static_cast<int>((u == '\t') | (u == '\n') | (u == '\r') | (u == 0xff)));
    return static_cast<char>(u ^ ((u ^ ' ') & blank));
}

// The file read as text in place, after the two blanks already in front of
// it: each CR LF pair becomes its LF, and blanks pad it to its length in
// bytes, as a read in text mode gives fewer characters than the file has
// bytes. For the scan text line ends, tabs and 0xFF become blanks and a NUL
// ends it.
void map_as_text(std::string &text, bool scan) {
    char *const first = text.data() + 2;
    const char *end = text.data() + text.size();
    const char *nul =
        scan ? static_cast<const char *>(std::memchr(first, '\0', std::size_t(end - first)))
             : nullptr;
    const char *const stop = nul ? nul : end;
    char *out = first;
    if (!std::memchr(first, '\r', std::size_t(stop - first))) {
        // One for one, which the compiler can vectorise.
        if (scan)
            for (char *c = first; c != stop; ++c)
                *c = blanked(*c);
        out += stop - first;
    } else {
        for (const char *in = first; in != stop; ++in) {
            if (*in == '\r' && in + 1 != end && in[1] == '\n')
                continue;
            *out++ = scan ? blanked(*in) : *in;
        }
    }
    if (nul)
        text.resize(std::size_t(out - text.data()));
    else
        std::fill(out, text.data() + text.size(), ' ');
}

// The file's bytes after two blanks; false when it cannot be read.
bool read_after_blanks(const std::string &path, std::string &text) {
    if (!read_whole_file(path, text, 2))
        return false;
    text[0] = text[1] = ' ';
    return true;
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
    const void *found = keyword.empty()
                            ? nullptr
                            : ::memmem(text.data(), text.size(), keyword.data(), keyword.size());
    const std::size_t at = found ? std::size_t(static_cast<const char *>(found) - text.data()) : 0;
    // The search ends at the text's first NUL.
    if (!found || std::memchr(text.data(), '\0', at + keyword.size())) {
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
    if (!read_after_blanks(path, text))
        return false;
    map_as_text(text, false);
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
    if (!read_after_blanks(path, text))
        return false;
    const char *p = text.data();
    std::string_view w;
    if (!scan_word(p, p + text.size(), w) || w != first_word) {
        text.clear();
        return false;
    }
    map_as_text(text, true);
    return true;
}
