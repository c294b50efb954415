#include "api/qor_ini_file.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <locale>
#include <map>
#include <memory>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const file_part = "qor_ini_file";

// The facet is looked up once per line: a lookup per character costs more
// than the rest of the parse.
bool is_blank(char c, const std::ctype<char>& ct) {
    return ct.is(std::ctype_base::space, c) || ct.is(std::ctype_base::blank, c);
}

std::string_view trim(std::string_view s, const std::ctype<char>& ct) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b], ct))
        ++b;
    while (e > b && is_blank(s[e - 1], ct))
        --e;
    return s.substr(b, e - b);
}

enum class line_kind { comment, header, key };

// The parts of a line, as views of it.
struct line_parts {
    line_kind kind;
    std::string_view name;    // section or key, trimmed
    std::string_view value;   // trimmed, key lines only
    std::string_view comment; // from the first ';' of a key line
};

line_parts parse_parts(std::string_view line, const std::ctype<char>& ct) {
    size_t first = 0;
    while (first < line.size() && is_blank(line[first], ct))
        ++first;
    if (first == line.size() || line[first] == ';')
        return {line_kind::comment, {}, {}, {}};
    if (line[first] == '[') {
        size_t close = line.find(']', first + 1);
        std::string_view name = line.substr(first + 1, close == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : close - first - 1);
        return {line_kind::header, trim(name, ct), {}, {}};
    }
    line_parts p{line_kind::key, {}, {}, {}};
    size_t semicolon = line.find(';');
    size_t eq = line.find('=');
    p.name = trim(line.substr(0, eq), ct);
    std::string_view body = eq == std::string_view::npos ? line : line.substr(eq + 1);
    p.value = trim(body.substr(0, body.find(';')), ct);
    if (semicolon != std::string_view::npos)
        p.comment = line.substr(semicolon);
    return p;
}

struct parsed_line {
    line_kind kind;
    std::string name;
    std::string value;
    std::string comment;
};

parsed_line parse(const std::string& line, const std::locale& loc) {
    const line_parts p = parse_parts(line, std::use_facet<std::ctype<char>>(loc));
    return {p.kind, std::string(p.name), std::string(p.value), std::string(p.comment)};
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

qor_ini_file::qor_ini_file() : locale(std::locale()) {}

qor_ini_file::~qor_ini_file() {
    if (modified) {
        try {
            save();
        } catch (const qor::GenericError&) {
        }
    }
}

void qor_ini_file::set_path(const std::string& file_name) {
    if (file_name.empty())
        qor::raise<qor::FileError>(file_part, 310, "File Name is empty!");
    path = file_name;
}

void qor_ini_file::set_access(bool read_only_) {
    read_only = read_only_;
    if (!read_only && file_exists(path) && access(path.c_str(), W_OK) != 0)
        read_only = true;
}

void qor_ini_file::open(const std::string& file_name, bool read_only_) {
    set_path(file_name);
    set_access(read_only_);
    closed = false;
    load();
}

void qor_ini_file::load() {
    lines.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) {
            // A missing file reads as no lines; only a save creates it.
            if (read_only)
                qor::raise<qor::FileError>(file_part, 270,
                                           "File doesn't exist! Cannot create file because the "
                                           "mode is read-only!");
            return;
        }
        qor::raise<qor::FileError>(file_part, 276, "Can't open file for reading!");
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(f);
        qor::raise<qor::FileError>(file_part, 276, "Can't open file for reading!");
    }
    // Lines of any length; both LF and CR LF ends.
    std::string line;
    char buf[4096];
    bool pending = false;
    while (fgets(buf, sizeof buf, f)) {
        line += buf;
        pending = true;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
        }
    }
    if (pending) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    fclose(f);
}

void qor_ini_file::create(const std::string& file_name) {
    set_path(file_name);
    modified = true;
    save();
    closed = true;
}

void qor_ini_file::close() {
    if (modified)
        save();
    closed = true;
}

// A failed write never destroys the previous good file.
void qor_ini_file::save() {
    check_writable();
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += '\n';
    }
    if (!replace_file_contents(path, text))
        qor::raise<qor::FileError>(file_part, 297, "Can't open file for writing!");
    modified = false;
}

void qor_ini_file::check_opened() const {
    if (closed)
        qor::raise<qor::AlgoError>(file_part, 222, "Ini-file wasn't opened!");
}

void qor_ini_file::check_writable() const {
    if (read_only)
        qor::raise<qor::AlgoError>(file_part, 226, "Data is read-only!");
}

void qor_ini_file::check_names(const std::string& section, const std::string& key) const {
    if (section.empty())
        qor::raise<qor::AlgoError>(file_part, 216, "Section's name is empty!");
    if (key.empty())
        qor::raise<qor::AlgoError>(file_part, 218, "Key's name is empty!");
}

qor_ini_file::line_ref qor_ini_file::find_key(const std::string& section, const std::string& key,
                                              const std::string& value, bool insert) {
    // Every occurrence of the section is searched before a line is inserted, so a key
    // kept in a later occurrence is found, not shadowed by a new empty one.
    if (insert) {
        auto found = find_key(section, key, value, false);
        if (found != lines.end())
            return found;
    }
    bool in_section = false;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        parsed_line p = parse(*it, locale);
        if (p.kind == line_kind::comment)
            continue;
        if (p.kind == line_kind::header) {
            if (insert && in_section && !same_ascii_case(p.name, section))
                return lines.insert(it, key + "=" + value);
            in_section = same_ascii_case(p.name, section);
            continue;
        }
        if (in_section && same_ascii_case(p.name, key))
            return it;
    }
    if (!insert)
        return lines.end();
    if (!in_section)
        lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
    return std::prev(lines.end());
}

std::string qor_ini_file::get_value(const std::string& section, const std::string& key,
                                    const std::string& default_value) {
    check_opened();
    check_names(section, key);
    if (read_only) {
        // A read-only file answers as its writable copy would, without adding lines.
        auto it = find_key(section, key, "", false);
        if (it == lines.end())
            return default_value;
        std::string value = parse(*it, locale).value;
        return value.empty() ? default_value : value;
    }
    auto it = find_key(section, key, "", true);
    parsed_line p = parse(*it, locale);
    if (!p.value.empty())
        return p.value;
    *it = key + "=" + default_value + p.comment; // kept in memory only until a change is saved
    return default_value;
}

void qor_ini_file::set_value(const std::string& section, const std::string& key,
                             const std::string& value) {
    check_opened();
    check_writable();
    check_names(section, key);
    modified = true;
    auto it = find_key(section, key, "", true);
    *it = key + "=" + value + parse(*it, locale).comment;
}

void qor_ini_file::delete_key(const std::string& section, const std::string& key) {
    check_opened();
    check_writable();
    check_names(section, key);
    auto it = find_key(section, key, "", false);
    if (it == lines.end())
        qor::raise<qor::AlgoError>(file_part, 166, "Cannot delete non-existent key!");
    lines.erase(it);
    modified = true;
}

namespace {

void open_for_access(qor_ini_file& ini, const std::string& path) {
    ini.set_path(path);
    ini.set_access(false);
    ini.closed = false;
    ini.load();
}

// The lines of a file as qor_ini_file::load reads them, one after the other
// in `text` without their ends; lines[k] is the start and size of line k.
struct joined_lines {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
};

// Reads the file as load does, without a string per line: fgets pieces of at
// most 4095 bytes, each piece up to its first zero byte (a zero loses the rest
// of the piece, its line end too), a line ends at '\n' less one '\r' before
// it. False when the file cannot be read whole as a plain file: the caller
// takes the plain way, which answers and logs as before.
bool read_joined_lines(const std::string& path, joined_lines& out) {
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    std::string bytes;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            bytes.append(buf, std::size_t(n));
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    out.text.clear();
    out.text.reserve(bytes.size());
    out.lines.clear();
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0, start = 0;
    bool pending = false;
    auto end_line = [&] {
        if (out.text.size() > start && out.text.back() == '\r')
            out.text.pop_back();
        out.lines.emplace_back(start, out.text.size() - start);
        start = out.text.size();
        pending = false;
    };
    while (pos < size) {
        std::size_t piece_end = std::min(size, pos + 4095);
        if (const void* nl = std::memchr(data + pos, '\n', piece_end - pos))
            piece_end = std::size_t(static_cast<const char*>(nl) - data) + 1;
        const void* zero = std::memchr(data + pos, '\0', piece_end - pos);
        const std::size_t kept_end =
            zero ? std::size_t(static_cast<const char*>(zero) - data) : piece_end;
        out.text.append(data + pos, kept_end - pos);
        pos = piece_end;
        pending = true;
        if (out.text.size() > start && out.text.back() == '\n') {
            out.text.pop_back();
            end_line();
        }
    }
    if (pending)
        end_line();
    return true;
}

// A file read inside an ini_read_scope, as its keys: the value of the first line
// of each key in a section, found as a scan of the lines finds it. Names
// compare folded to lower case. The keys are views of the file's text and of
// its folded copy in a table of their own, so the index makes no string per
// key, and a lookup compares names only where the hashes agree.
struct key_index {
    struct entry {
        std::string_view section, key, value;
        std::size_t hash;
    };
    joined_lines file;
    std::string folded;
    std::vector<entry> entries;
    std::vector<std::uint32_t> slots; // entry number + 1; 0 for a free slot

    static std::size_t hash_of(std::string_view section, std::string_view key) {
        const std::size_t h = std::hash<std::string_view>{}(section);
        return h ^ (std::hash<std::string_view>{}(key) + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2));
    }

    explicit key_index(joined_lines&& lines) : file(std::move(lines)), folded(file.text) {
        ascii_lower_in_place(folded);
        const auto& ct = std::use_facet<std::ctype<char>>(std::locale());
        const std::string_view text = file.text;
        auto folded_view = [&](std::string_view part) {
            if (part.empty())
                return std::string_view();
            return std::string_view(folded).substr(std::size_t(part.data() - text.data()),
                                                   part.size());
        };
        bool in_section = false;
        std::string_view section;
        for (const auto& [start, size] : file.lines) {
            const line_parts p = parse_parts(text.substr(start, size), ct);
            if (p.kind == line_kind::header) {
                in_section = true;
                section = folded_view(p.name);
            } else if (p.kind == line_kind::key && in_section) {
                const std::string_view key = folded_view(p.name);
                entries.push_back({section, key, p.value, hash_of(section, key)});
            }
        }
        std::size_t size = 8;
        while (size < 2 * entries.size())
            size *= 2;
        slots.assign(size, 0);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            std::uint32_t& slot = slot_of(entries[e].section, entries[e].key, entries[e].hash);
            if (!slot) // the first line of a key counts
                slot = std::uint32_t(e + 1);
        }
    }

    // The slot of the key, or the free slot where it would go.
    std::uint32_t& slot_of(std::string_view section, std::string_view key, std::size_t hash) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            std::uint32_t& slot = slots[at];
            if (!slot)
                return slot;
            const entry& e = entries[slot - 1];
            if (e.hash == hash && e.section == section && e.key == key)
                return slot;
        }
    }

    // The value of the first line of the key (folded names); null when none.
    const std::string_view* find(std::string_view section, std::string_view key) {
        const std::uint32_t slot = slot_of(section, key, hash_of(section, key));
        return slot ? &entries[slot - 1].value : nullptr;
    }
};

// The lines of a file opened the plain way, joined as read_joined_lines does.
joined_lines join(const qor_ini_file& ini) {
    joined_lines out;
    for (const std::string& line : ini.lines) {
        out.lines.emplace_back(out.text.size(), line.size());
        out.text += line;
    }
    return out;
}

// The files read inside an ini_read_scope; null for a file that could not be
// read (each of its keys answers "", as a failed access does). Reads ask the
// same file many times in a row: the last one found is tried first.
struct read_copies {
    using file_map = std::map<std::string, std::unique_ptr<key_index>>;
    file_map files;
    file_map::iterator last = files.end();

    file_map::iterator find(const std::string& path) {
        if (last == files.end() || last->first != path)
            last = files.find(path);
        return last;
    }
    void erase(const std::string& path) {
        files.erase(path);
        last = files.end();
    }
};
thread_local read_copies* scope_copies = nullptr;

std::string cached_value(read_copies& copies, const std::string& path, const std::string& section,
                         const std::string& key, const std::string& default_value) {
    auto found = copies.find(path);
    if (found == copies.files.end()) {
        std::unique_ptr<key_index> index;
        joined_lines lines;
        if (read_joined_lines(path, lines)) {
            index = std::make_unique<key_index>(std::move(lines));
        } else {
            try {
                qor_ini_file ini;
                open_for_access(ini, path);
                index = std::make_unique<key_index>(join(ini));
            } catch (const qor::GenericError&) {
            }
        }
        found = copies.last = copies.files.emplace(path, std::move(index)).first;
    }
    // Empty names are refused, as a read of the file refuses them.
    if (!found->second || section.empty() || key.empty())
        return std::string();
    thread_local std::string folded_section, folded_key;
    folded_section.assign(section);
    ascii_lower_in_place(folded_section);
    folded_key.assign(key);
    ascii_lower_in_place(folded_key);
    const std::string_view* value = found->second->find(folded_section, folded_key);
    // Lookups add no line, so every default is answered as given.
    return !value || value->empty() ? default_value : std::string(*value);
}

} // namespace

// The files changed inside an ini_write_batch, in the order first changed.
struct pending_writes {
    std::vector<std::unique_ptr<qor_ini_file>> files;
    qor_ini_file* find(const std::string& path) {
        for (auto& f : files)
            if (f->path == path)
                return f.get();
        return nullptr;
    }
};
thread_local pending_writes* batch_writes = nullptr;

ini_read_scope::ini_read_scope() : outermost_(scope_copies == nullptr) {
    if (outermost_)
        scope_copies = new read_copies;
}

ini_read_scope::~ini_read_scope() {
    if (outermost_) {
        delete scope_copies;
        scope_copies = nullptr;
    }
}

ini_write_batch::ini_write_batch() : outermost_(batch_writes == nullptr) {
    if (outermost_)
        batch_writes = new pending_writes;
}

ini_write_batch::~ini_write_batch() {
    if (outermost_) {
        // Left without commit: nothing is written.
        for (auto& f : batch_writes->files)
            f->modified = false;
        delete batch_writes;
        batch_writes = nullptr;
    }
}

bool ini_write_batch::commit() {
    if (!outermost_)
        return true;
    try {
        for (auto& f : batch_writes->files)
            if (f->modified)
                f->save();
        return true;
    } catch (const qor::GenericError&) {
        return false;
    }
}

std::string ini_get_string(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& default_value) {
    if (batch_writes)
        if (qor_ini_file* pending = batch_writes->find(path)) {
            const bool was = pending->read_only;
            pending->read_only = true; // a lookup adds no line
            std::string value = pending->get_value(section, key, default_value);
            pending->read_only = was;
            return value;
        }
    if (scope_copies)
        return cached_value(*scope_copies, path, section, key, default_value);
    try {
        qor_ini_file ini;
        open_for_access(ini, path);
        std::string value = ini.get_value(section, key, default_value);
        if (ini.modified)
            ini.save();
        return value;
    } catch (const qor::GenericError&) {
        return std::string();
    }
}

bool ini_set_string(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
    if (scope_copies)
        scope_copies->erase(path);
    if (batch_writes) {
        try {
            qor_ini_file* pending = batch_writes->find(path);
            if (!pending) {
                auto ini = std::make_unique<qor_ini_file>();
                open_for_access(*ini, path);
                pending = ini.get();
                batch_writes->files.push_back(std::move(ini));
            }
            pending->set_value(section, key, value);
            return true;
        } catch (const qor::GenericError&) {
            return false;
        }
    }
    try {
        qor_ini_file ini;
        open_for_access(ini, path);
        ini.set_value(section, key, value);
        try {
            ini.close();
        } catch (const qor::GenericError&) {
            ini.modified = false; // the error has been logged; no second attempt
            throw;
        }
        return true;
    } catch (const qor::GenericError&) {
        return false;
    }
}
