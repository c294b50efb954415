// Settings in settings.ini of the settings folder.
//
// File layout (ours, kept stable):
//   [section]
//   key=value
// Names and values are escaped so that every byte string round-trips:
// "\\" for a backslash, "\n", "\r", "\0", "\xHH" for other control bytes and
// for a blank at either end; in names also "=", "[" and "]" as "\xHH".
// Section and key names compare without regard to (ASCII) case.
#include "daxo/settings.h"
#include "api/log.h"
#include "api/replacement_file.h"
#include "api/string_utils.h"
#include "internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace daxo {

// Creates each missing parent in turn: "/a/b/" tries "/a", then "/a/b", then "/a/b/". The results
// of mkdir are ignored, since it also fails for folders that exist; the final stat decides.
bool make_folders(const std::string& folder) {
    std::string path;
    for (size_t i = 0; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            if (!path.empty())
                mkdir(path.c_str(), 0700);
        }
        if (i < folder.size())
            path += folder[i];
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace daxo

namespace {

// With name set, "=" and the brackets are escaped too, because parse splits on them: "a=b" becomes
// "a\x3Db" as a name but stays unchanged as a value.
std::string escape(const std::string& s, bool name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control bytes
        // below 0x20.
        unsigned char c = (unsigned char)s[i];
        bool edge_blank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == s.size());
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else if (c < 0x20 || c == 0x7f || edge_blank ||
                 (name && (c == '=' || c == '[' || c == ']'))) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += char(c);
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses escape: "\x3D" gives 3 * 16 + 13 = 61, the "=" sign. Hand-edited text is taken
// leniently: a single backslash at the end stays, and an unknown escape yields the character after
// the backslash.
std::string unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
                out += char(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
                i += 2;
            } else
                out += 'x';
            break;
        default: out += c; break;
        }
    }
    return out;
}

struct entry {
    std::string key; // as first written
    std::string value;
};
struct group {
    std::string name;
    std::vector<entry> entries;
};
using store = std::vector<group>;

// Reads line by line and drops what it cannot place: blank and comment lines, lines without "=",
// and entries before the first section. Repeated sections and keys stay separate items in file
// order.
store parse(const std::string& text) {
    store s;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            if (close == std::string::npos || close == 0)
                continue;
            s.push_back({unescape(line.substr(1, close - 1)), {}});
            continue;
        }
        // The first "=" ends the key. escape writes one inside a key as "\x3D", so later ones
        // belong to the value.
        size_t eq = line.find('=');
        if (eq == std::string::npos || s.empty())
            continue;
        s.back().entries.push_back({unescape(line.substr(0, eq)), unescape(line.substr(eq + 1))});
    }
    return s;
}

// Writes just what parse kept, so comment lines added by hand do not survive a save.
std::string format(const store& s) {
    std::string text = "# Varnok settings. Values are escaped; see the program's documentation.\n";
    for (const group& sec : s) {
        text += "[" + escape(sec.name, true) + "]\n";
        for (const entry& e : sec.entries)
            text += escape(e.key, true) + "=" + escape(e.value, false) + "\n";
    }
    return text;
}

// The pointer leads into s and is good until a section is added. Taking the first match agrees
// with reg_get_string, where the first of repeated entries wins.
group* find_section(store& s, const std::string& name) {
    for (group& sec : s)
        if (same_ascii_case(sec.name, name))
            return &sec;
    return nullptr;
}

entry* find_entry(group& sec, const std::string& key) {
    for (entry& e : sec.entries)
        if (same_ascii_case(e.key, key))
            return &e;
    return nullptr;
}

bool read_file(const std::string& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as success and leaves text as it was passed in, so the first save
    // starts from an empty store. Other failures to open return false.
    if (fd < 0)
        return errno == ENOENT;
    text.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        text.append(buf, size_t(n));
    }
}

// Parsed contents, reused while the file is unchanged.
struct cache {
    std::mutex guard;
    bool valid = false;
    struct stat seen {};
    std::map<std::string, std::string> values; // cache_key(section, key)
} settings_cache;

// The line break keeps the parts apart: "ab" with "c" and "a" with "bc" give different keys.
std::string cache_key(const std::string& section, const std::string& key) {
    return ascii_lower(section) + '\n' + ascii_lower(key);
}

bool same_file_state(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

struct setting_change {
    std::string section, key, value;
};

// The changes of the settings batch open on this thread, in the order made.
thread_local std::vector<setting_change>* batch_changes = nullptr;

void log_failure(const char* what, const std::string& path, int err) {
    get_log().set_level(1).write("Settings: ").write(what).write(" ").write(path).write(" - ").write(
        strerror(err));
}

} // namespace

namespace qor {

// The first variable that is set and not empty wins. VARNOK_HOME is used as it is, the others get
// a subfolder: XDG_CONFIG_HOME "/x" gives "/x/Varnok/". The result ends in a slash, so callers
// append a file name directly.
std::string settings_folder() {
    std::string folder;
    if (const char* home = std::getenv("VARNOK_HOME"); home && *home)
        folder = home;
    else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        folder = std::string(xdg) + "/Varnok";
    else if (const char* h = std::getenv("HOME"); h && *h)
        folder = std::string(h) + "/.config/Varnok";
    else
        folder = "/tmp/Varnok";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string reg_get_string(const std::string& section, const std::string& key,
                           const std::string& default_value) {
    // Searched newest first, so a thread reads back the last value it set in its open batch. Other
    // threads see the file's values until the batch is stored.
    if (batch_changes)
        for (auto c = batch_changes->rbegin(); c != batch_changes->rend(); ++c)
            if (same_ascii_case(c->section, section) && same_ascii_case(c->key, key))
                return c->value;
    std::string path = settings_folder() + "settings.ini";
    std::lock_guard<std::mutex> lock(settings_cache.guard);
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return default_value;
    if (!settings_cache.valid || !same_file_state(st, settings_cache.seen)) {
        std::string text;
        // Cleared before the read, so that a failed read leaves no old values in use.
        settings_cache.valid = false;
        if (!read_file(path, text))
            return default_value;
        settings_cache.values.clear();
        // emplace leaves an existing key alone, so the first of repeated entries wins.
        for (const auto& sec : parse(text))
            for (const auto& e : sec.entries)
                settings_cache.values.emplace(cache_key(sec.name, e.key), e.value);
        // This is the state from before the read: if the file changes meanwhile, the next call
        // sees a difference and reads again.
        settings_cache.seen = st;
        settings_cache.valid = true;
    }
    auto it = settings_cache.values.find(cache_key(section, key));
    return it == settings_cache.values.end() ? default_value : it->second;
}

namespace {

// The changes, in order, on the file as it is now: one locked read, one
// replacement.
void store_changes(const std::vector<setting_change>& changes) {
    std::string folder = settings_folder();
    if (!daxo::make_folders(folder)) {
        log_failure("cannot create the folder", folder, errno);
        return;
    }
    std::string path = folder + "settings.ini";
    // Held to the end, so no other thread of this process can refill the cache between the
    // replacement and the reset of valid.
    std::lock_guard<std::mutex> lock(settings_cache.guard);

    // Other processes write the same file: serialise on a lock file, then re-read.
    std::string lock_path = folder + ".settings.lock";
    int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) {
        log_failure("cannot open", lock_path, errno);
        return;
    }
    while (flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
    }

    std::string text;
    // Going on after a failed read would replace the stored settings with a file that holds just
    // these changes.
    if (!read_file(path, text)) {
        log_failure("cannot read", path, errno);
        ::close(lock_fd);
        return;
    }
    store s = parse(text);
    for (const setting_change& c : changes) {
        // Looked up anew for each change, because adding a section can move the others.
        group* sec = find_section(s, c.section);
        if (!sec) {
            s.push_back({c.section, {}});
            sec = &s.back();
        }
        if (entry* e = find_entry(*sec, c.key))
            e->value = c.value;
        else
            sec->entries.push_back({c.key, c.value});
    }

    // Cleared so that an older error is not reported; if the write fails without setting errno,
    // EIO stands in.
    errno = 0;
    if (!replace_file_contents(path, format(s)))
        log_failure("cannot write", path, errno ? errno : EIO);
    settings_cache.valid = false;
    ::close(lock_fd);
}

} // namespace

// Outside a batch, each call reads and replaces the whole file under the lock. Put several changes
// in a settings_batch to do that once.
void reg_set_string(const std::string& section, const std::string& key, const std::string& value) {
    if (batch_changes)
        batch_changes->push_back({section, key, value});
    else
        store_changes({{section, key, value}});
}

// The outermost batch of a thread owns the list. An inner one leaves its changes there, so they
// are stored when the outer batch ends.
settings_batch::settings_batch() : outermost_(batch_changes == nullptr) {
    if (outermost_)
        batch_changes = new std::vector<setting_change>;
}

settings_batch::~settings_batch() {
    if (!outermost_)
        return;
    // Ownership moves here first, so the list is freed on each way out. batch_changes is cleared
    // before storing, so later settings calls on this thread go to the file.
    std::unique_ptr<std::vector<setting_change>> changes(batch_changes);
    batch_changes = nullptr;
    // An exception that left this destructor would end the program, so a standard one is logged
    // instead.
    try {
        if (!changes->empty())
            store_changes(*changes);
    } catch (const std::exception& e) {
        get_log().set_level(1).write("Settings: cannot write the changes - ").write(e.what());
    }
}

} // namespace qor
