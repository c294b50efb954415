/*
 * Holds the state behind a file dialog without drawing it: the current folder, its sorted listing,
 * the filter and the name field. Typed text goes through split_names and resolve, then submit
 * either lists by a wildcard, enters a folder or accepts paths; activate does the same for a row
 * of the listing. A change of folder, filter or pattern must be followed by refresh, because rows
 * are indices into entries_. A wildcard pattern takes the place of the chosen filter until another
 * filter is picked.
 */
#include "ui/file_chooser.h"

#include "text_trim.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace ui {

namespace fs = std::filesystem;

namespace {

// An empty HOME counts as unset; the password database comes next and the root folder last.
std::string home_folder() {
    if (const char *h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

bool has_wildcard(const std::string &name) {
    return name.find_first_of("*?") != std::string::npos;
}

bool is_folder(const std::string &path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string lowered(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Names that differ only in case fall back to a plain comparison, so "A" comes before "a" and the
// order does not depend on how the disk lists them.
bool less_without_case(const std::string &a, const std::string &b) {
    const std::string la = lowered(a), lb = lowered(b);
    return la != lb ? la < lb : a < b;
}

// The size check keeps the root "/" from becoming empty.
std::string without_trailing_slash(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

} // namespace

// Filter indices count from 1, and 0 means there are no filters. An index out of range is clamped,
// so 9 with three filters becomes 3.
file_chooser::file_chooser(bool open, bool multi, std::vector<filter_entry> filters,
                           int filter_index, const std::string &folder, const std::string &name)
    : open_(open), multi_(multi), filters_(std::move(filters)),
      filter_index_(filters_.empty() ? 0 : std::clamp(filter_index, 1, int(filters_.size()))),
      name_(name) {
    std::error_code ec;
    const std::string start = fs::current_path(ec).string();
    // A relative start folder is taken from the current directory, which also stands in when the
    // folder does not exist.
    folder_ = without_trailing_slash(resolve(folder.empty() ? start : folder, start));
    if (!is_folder(folder_))
        folder_ = start;
    if (has_wildcard(name))
        pattern_ = name;
    refresh();
}

// Turns typed text into an absolute path without looking at the disk. In /home/x, "../b.svg" gives
// "/home/b.svg", and backslashes count as slashes. Only "~" alone or before a slash means the home
// folder; "~bob" is an ordinary name.
std::string file_chooser::resolve(const std::string &typed, const std::string &folder) {
    std::string t = typed;
    std::replace(t.begin(), t.end(), '\\', '/');
    if (t == "~" || t.rfind("~/", 0) == 0)
        t = home_folder() + t.substr(1);
    fs::path p(t);
    if (p.is_relative())
        p = fs::path(folder) / p;
    // Folding "/a/b/.." leaves "/a/", so the slash is cut to give each folder one spelling.
    return without_trailing_slash(p.lexically_normal().string());
}

// Text without quotes is one name, blanks inside included. With quotes, just the quoted parts
// count: "a.txt" "b.txt" gives two names. A missing closing quote takes the rest of the text, and
// empty quotes are skipped.
std::vector<std::string> file_chooser::split_names(const std::string &typed) {
    std::vector<std::string> names;
    if (typed.find('"') == std::string::npos) {
        if (std::string t = detail::trim_blanks(typed); !t.empty())
            names.push_back(t);
        return names;
    }
    for (size_t at = typed.find('"'); at != std::string::npos;) {
        const size_t end = typed.find('"', at + 1);
        std::string name =
            typed.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (!name.empty())
            names.push_back(name);
        if (end == std::string::npos)
            break;
        at = typed.find('"', end + 1);
    }
    return names;
}

void file_chooser::choose_filter(int index) {
    if (filters_.empty())
        return;
    filter_index_ = std::clamp(index, 1, int(filters_.size()));
    pattern_.clear();
    refresh();
}

std::vector<std::string> file_chooser::patterns() const {
    if (!pattern_.empty())
        return {pattern_};
    if (filter_index_ >= 1 && filter_index_ <= int(filters_.size()))
        return filters_[size_t(filter_index_ - 1)].patterns;
    return {"*"};
}

bool file_chooser::enter(const std::string &folder) {
    const std::string target = resolve(folder, folder_);
    std::error_code ec;
    // Opening the folder shows that it can be read, not just that it exists. On failure folder_
    // and the listing stay as they were.
    fs::directory_iterator probe(target, ec);
    if (ec)
        return false;
    folder_ = target;
    refresh();
    return true;
}

bool file_chooser::up() {
    // The root has no parent to go to; elsewhere ".." is resolved against the current folder, so
    // /a/b becomes /a.
    return folder_ != "/" && enter("..");
}

void file_chooser::refresh() {
    std::vector<std::string> folders, files;
    const std::vector<std::string> wanted = patterns();
    std::error_code ec;
    // A read error ends the loop, and what was read so far is still listed.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // This error code is separate from the loop's, so one entry that cannot be examined does
        // not end the listing.
        std::error_code kind;
        // Folders skip the pattern test, or a filter such as *.svg would hide the way into them.
        if (it->is_directory(kind)) {
            folders.push_back(name);
            continue;
        }
        if (std::any_of(wanted.begin(), wanted.end(),
                        [&](const std::string &p) { return match_pattern(name, p); }))
            files.push_back(name);
    }
    std::sort(folders.begin(), folders.end(), less_without_case);
    std::sort(files.begin(), files.end(), less_without_case);
    entries_.clear();
    for (auto &f : folders)
        entries_.push_back({std::move(f), true});
    for (auto &f : files)
        entries_.push_back({std::move(f), false});
}

// Folder rows and rows out of range are ignored, and with no file left the name stays as typed.
// Several files are written in quotes, the form split_names reads back.
void file_chooser::pick(const std::vector<int> &rows) {
    std::vector<std::string> names;
    for (int r : rows)
        if (r >= 0 && r < int(entries_.size()) && !entries_[size_t(r)].folder)
            names.push_back(entries_[size_t(r)].name);
    if (names.size() == 1) {
        name_ = names.front();
    } else if (names.size() > 1) {
        name_.clear();
        for (const auto &n : names)
            name_ += (name_.empty() ? "\"" : " \"") + n + "\"";
    }
}

file_chooser::outcome file_chooser::submit(const std::string &typed) {
    const std::vector<std::string> names = split_names(typed);
    outcome out;
    if (names.empty())
        return out;
    if (names.size() == 1) {
        const std::string full = resolve(names.front(), folder_);
        const fs::path as_path(full);
        const std::string last = as_path.filename().string();
        if (has_wildcard(last)) {
            // "x/*.svg" enters x and lists by the pattern.
            if (!enter(as_path.parent_path().string()))
                return out;
            // The pattern is set once the folder was entered, so a failed enter keeps the old one.
            // The listing made by enter still used the old pattern, hence the second refresh.
            pattern_ = last;
            name_ = last;
            refresh();
            out.what = outcome::listed;
            return out;
        }
        return take(full, is_folder(full));
    }
    if (!multi_)
        return out;
    for (const auto &n : names) {
        const std::string full = resolve(n, folder_);
        // One wildcard or folder among several names refuses the whole set. The paths may already
        // hold earlier names then, so callers must go by the outcome, not by the paths.
        if (has_wildcard(n) || is_folder(full))
            return out; // several names are files only
        out.paths.push_back(full);
    }
    out.what = outcome::accepted;
    return out;
}

file_chooser::outcome file_chooser::activate(int row) {
    if (row < 0 || row >= int(entries_.size()))
        return {};
    // A copy is needed because entering a folder rebuilds entries_.
    const file_entry e = entries_[size_t(row)];
    return take(resolve(e.name, folder_), e.folder);
}

// A file is accepted without checking that it exists, so a new name can be given for saving. A
// folder that cannot be entered leaves the outcome at its default.
file_chooser::outcome file_chooser::take(const std::string &full, bool folder) {
    outcome out;
    if (folder) {
        if (enter(full)) {
            name_.clear();
            out.what = outcome::entered;
        }
        return out;
    }
    out.what = outcome::accepted;
    out.paths.push_back(full);
    return out;
}

} // namespace ui
