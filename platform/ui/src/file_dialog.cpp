/*
 * Runs the open, save and colour dialogs on top of whichever backend is current, which only shows
 * them and returns the answer. The file dialog turns its filter string into entries, then asks,
 * completes the chosen names and checks them against the flags, asking again until they pass or
 * the user cancels. Results reach the dialog's members on acceptance, so a cancel leaves them
 * untouched. The filter and pattern functions are plain helpers usable without a dialog.
 */
#include "ui/common_dialogs.h"

#include "api/log.h"
#include "backend.h"
#include "events_internal.h"
#include "text_trim.h"

#include <filesystem>
#include <fnmatch.h>
#include <system_error>
#include <unistd.h>

namespace ui {

namespace fs = std::filesystem;

namespace {

// Empty pieces are kept and the result has at least one piece: "a||b" gives "a", "" and "b".
// parse_filter needs this to keep labels and patterns in pairs.
std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

// "txt", ".txt" and "*.txt" all mean the extension txt.
std::string bare_extension(std::string ext) {
    while (!ext.empty() && (ext.front() == '*' || ext.front() == '.'))
        ext.erase(ext.begin());
    return ext;
}

} // namespace

// The string alternates labels and pattern lists, and an empty label ends it. "Text|*.txt;*.log||"
// gives one entry, Text, with two patterns. A last label without a pattern list is ignored.
std::vector<filter_entry> parse_filter(const std::string &filter) {
    std::vector<filter_entry> out;
    std::vector<std::string> parts = split(filter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        filter_entry e{parts[i], {}};
        for (const auto &p : split(parts[i + 1], ';'))
            if (std::string t = detail::trim_blanks(p); !t.empty())
                e.patterns.push_back(t);
        // An entry left without patterns is dropped, so positions count the kept entries.
        if (!e.patterns.empty())
            out.push_back(std::move(e));
    }
    return out;
}

// The pattern must fit the whole name, with case ignored: "*.svg" matches "A.SVG".
bool match_pattern(const std::string &name, const std::string &pattern) {
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

file_dialog::file_dialog(bool open_, const std::string &default_ext_, const std::string &file_name_,
                         unsigned flags_, const std::string &filter, window *owner_)
    : open(open_), filters(parse_filter(filter)), initial_name(file_name_),
      default_ext(default_ext_), flags(flags_), owner(owner_) {}

std::string file_dialog::file_name() const {
    return paths.empty() ? std::string() : fs::path(paths.front()).filename().string();
}

// Gives the last extension of the first path without its dot, so "a.tar.gz" yields "gz".
std::string file_dialog::file_ext() const {
    if (paths.empty())
        return {};
    std::string e = fs::path(paths.front()).extension().string();
    return e.empty() ? e : e.substr(1);
}

int file_dialog::do_modal() {
    detail::backend &b = detail::current();
    detail::modal_scope modal;
    std::error_code ec;
    std::string dir = initial_dir, name = initial_name;
    // A folder in the initial name is split off: "/w/a.txt" gives "/w" and "a.txt", and "/a.txt"
    // gives "/". An initial_dir that was set wins over it, but the name is cut all the same.
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) {
        if (dir.empty())
            dir = slash == 0 ? std::string("/") : name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    if (dir.empty())
        dir = fs::current_path(ec).string();
    std::string ext = bare_extension(default_ext);
    int index = filter_index;
    bool multi = open && (flags & OFN_ALLOWMULTISELECT);
    std::string shown_title = title.empty() ? (open ? "Open" : "Save As") : title;

    // Each turn shows the dialog once. The filter picked last is carried into the next turn, while
    // folder and name start again from the initial ones.
    for (;;) {
        detail::file_request r{open, &filters, index, name, dir, shown_title, multi, owner};
        detail::file_answer a = b.file_dialog(r);
        if (!a.ok || a.names.empty())
            return IDCANCEL;
        index = a.filter_index;
        std::vector<std::string> chosen;
        for (const auto &n : a.names) {
            fs::path p(n);
            if (p.is_relative())
                p = fs::path(dir) / p;
            p = p.lexically_normal();
            // The extension is added before the checks so that they see the final name. With
            // "txt", "report" becomes "report.txt", while "report.old" is kept.
            if (!ext.empty() && !p.has_extension())
                p += "." + ext;
            chosen.push_back(p.string());
        }
        bool again = false;
        for (const auto &p : chosen) {
            fs::path folder = fs::path(p).parent_path();
            bool exists = fs::exists(p, ec);
            // Opening needs the folder in any case, saving only with OFN_PATHMUSTEXIST. The first
            // path that fails ends the checks, so the user sees one message per turn.
            if ((open || (flags & OFN_PATHMUSTEXIST)) && !fs::is_directory(folder, ec)) {
                message_box(p + "\nThe folder does not exist.", MB_OK | MB_ICONEXCLAMATION,
                            shown_title, owner);
                again = true;
            } else if (open && (flags & OFN_FILEMUSTEXIST) && !exists) {
                message_box(p + "\nThe file does not exist.", MB_OK | MB_ICONEXCLAMATION,
                            shown_title, owner);
                again = true;
            } else if (!open && (flags & OFN_NOREADONLYRETURN) && exists &&
                       access(p.c_str(), W_OK) != 0) {
                message_box(p + "\nThe file is read-only.", MB_OK | MB_ICONEXCLAMATION, shown_title,
                            owner);
                again = true;
            } else if (!open && (flags & OFN_OVERWRITEPROMPT) && exists &&
                       message_box(p + " already exists.\nReplace it?",
                                   MB_YESNO | MB_ICONEXCLAMATION, shown_title, owner) != IDYES) {
                again = true;
            }
            if (again)
                break;
        }
        if (again)
            continue;
        paths = std::move(chosen);
        filter_index = index;
        // Accepting moves the process to the chosen folder, which changes what relative paths mean
        // afterwards. A failure here is logged and the choice still stands.
        if (!(flags & OFN_NOCHANGEDIR)) {
            fs::current_path(fs::path(paths.front()).parent_path(), ec);
            if (ec)
                get_log().set_level(3).write("Cannot enter the folder of ").write(paths.front());
        }
        return IDOK;
    }
}

color_dialog::color_dialog(colorref initial, window *owner_)
    : color(initial & 0xFFFFFF), owner(owner_) {}

int color_dialog::do_modal() {
    // The backend edits a copy, so a cancel leaves the old colour. The mask keeps the 24 colour
    // bits and drops whatever lies above them.
    colorref c = color;
    detail::modal_scope modal;
    if (!detail::current().color_dialog(c, owner))
        return IDCANCEL;
    color = c & 0xFFFFFF;
    return IDOK;
}

} // namespace ui
