/*
 * Takes paths apart, makes them absolute or relative, and asks the system about files and folders.
 * Both kinds of slash are accepted as input, and folders are returned with '/' and usually a
 * closing one, so a name can be appended directly. full_file_path is the centre: relative_path,
 * same_file and split_path compare or cut its results. It works out folders without moving the
 * process, whereas change_dir and make_dir do change the current folder for all threads.
 */
#include "api/path_utils.h"

#include "api/log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const std::string::size_type npos = std::string::npos;

std::string::size_type last_separator(const std::string& path) {
    return path.find_last_of("/\\");
}

// A drive is recognised by the colon in second place alone; the letter is not checked.
bool has_drive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

bool is_rooted(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// The folder part of the path (before its last separator) with '/', or "".
std::string folder_part(const std::string& path) {
    auto sep = last_separator(path);
    return sep == npos ? std::string() : to_backslashes(path.substr(0, sep + 1));
}

// The folder `relative` taken in `start` ('/'-separated), "." and ".." collapsed
// without touching the file system. Ends with '/'.
std::string join_lexically(const std::string& start, const std::string& relative) {
    std::string joined = is_rooted(relative) ? relative : start + "/" + relative;
    std::vector<std::string> parts;
    size_t pos = 0;
    // The loop runs once more at the very end so that a last part without a closing slash is taken
    // too; the empty part after a closing slash is skipped.
    while (pos <= joined.size()) {
        size_t end = std::min(joined.find('/', pos), joined.size());
        std::string part = joined.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".")
            parts.push_back(part);
        pos = end + 1;
    }
    std::string out = is_rooted(joined) ? "/" : "";
    for (const auto& part : parts)
        out += part + "/";
    return out;
}

std::string name_with_ext(const std::string& path) {
    std::string name = file_name(path);
    std::string ext = file_ext(path);
    return ext.empty() ? name : name + "." + ext;
}

} // namespace

// A dot counts only after the last separator, so "a.b/c" has no extension. The result does not
// include the dot.
std::string file_ext(const std::string& path) {
    auto dot = path.rfind('.');
    auto sep = last_separator(path);
    if (dot == npos || dot + 1 == path.size() || (sep != npos && sep > dot))
        return "";
    return path.substr(dot + 1);
}

// Returns the name without folder or extension. Without a separator a drive prefix is skipped, so
// "C:x.txt" gives "x".
std::string file_name(const std::string& path) {
    if (path.empty())
        return "";
    auto sep = last_separator(path);
    size_t start = sep != npos ? sep + 1 : (has_drive(path) ? 2 : 0);
    auto dot = path.rfind('.');
    size_t end = (dot == npos || dot < start) ? path.size() : dot;
    return path.substr(start, end - start);
}

// A bare name that starts with its only dot, such as ".profile", is kept whole, as cutting there
// would leave nothing.
std::string strip_ext(const std::string& path) {
    auto dot = path.rfind('.');
    auto sep = last_separator(path);
    if (dot == npos || (sep != npos && sep > dot) || (sep == npos && dot == 0))
        return path;
    return path.substr(0, dot);
}

// The extension is given without a dot. "a/b.txt" with "mrk" becomes "a/b.mrk", and "a.b/c"
// becomes "a.b/c.mrk", since the folder's dot does not count.
std::string replace_ext(const std::string& path, const std::string& ext) {
    auto dot = path.rfind('.');
    auto sep = last_separator(path);
    if (dot == npos || (sep != npos && sep > dot))
        return path + "." + ext;
    return path.substr(0, dot + 1) + ext;
}

std::string file_name_ext(const std::string& path) {
    if (path.empty() || file_dir(path).empty())
        return "";
    return name_with_ext(path);
}

// Works on the text alone: "C:\x\y.txt" gives "C:/x/", and a bare name gives an empty string
// rather than the current folder.
std::string drive_and_dir(const std::string& path) {
    size_t start = has_drive(path) ? 2 : 0;
    auto sep = last_separator(path);
    std::string out = path.substr(0, start);
    if (sep != npos && sep >= start)
        out += to_backslashes(path.substr(start, sep + 1 - start));
    return out;
}

namespace {

// file_dir with `here` for the current folder (the process's own when null).
std::string file_dir_in(const std::string &path, const std::string *here) {
    if (path.empty())
        return "";
    auto sep = last_separator(path);
    if (sep == npos)
        return has_drive(path) ? path.substr(0, 2) + "/" : here ? *here : current_dir();
    std::string folder = folder_part(path);
    if (folder.compare(0, 3, "../") != 0)
        return folder;
    // Leading "../" steps are counted and removed from the front, then taken off the end of the
    // base folder. Any ".." further inside the path stays as it is.
    int climbs = 0;
    while (folder.compare(0, 3, "../") == 0) {
        folder.erase(0, 3);
        ++climbs;
    }
    std::string base = here ? *here : current_dir();
    // Drops the closing slash and one more character, so the first search finds the slash before
    // the last folder. For "/home/ab/" that leaves "/home/a", and one climb gives "/home".
    base.erase(base.size() - std::min<size_t>(2, base.size()));
    for (int k = 0; k < climbs; ++k) {
        auto cut = base.rfind('/');
        // More climbs than the base has folders: the result is empty and the path is logged.
        if (cut == npos) {
            get_log().set_level(1).write(path).write(" - wrong alternate path");
            return "";
        }
        base.erase(cut);
    }
    return base + "/" + folder;
}

// The folder current_dir() would give after entering `folder` from `here`,
// found without entering it; "" when it cannot be entered. The current
// folder belongs to the whole process: threads that resolve paths side by
// side must not move it under one another.
std::string entered_folder(const std::string &folder, const std::string &here) {
    if (folder.empty())
        return "";
    const std::string target = is_rooted(folder) || here.empty() ? folder : here + folder;
    // realpath allocates the result when given a null buffer, so it must be released with free.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(target.c_str(), nullptr),
                                                         &std::free);
    struct stat st;
    // These checks stand in for chdir: the target has to be a folder, and the process needs
    // permission to enter it.
    if (!resolved || stat(resolved.get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(resolved.get(), X_OK) != 0)
        return "";
    std::string out = resolved.get();
    if (out.empty() || out.back() != '/')
        out += '/';
    return out;
}

} // namespace

std::string file_dir(const std::string &path) {
    return file_dir_in(path, nullptr);
}

// Appends to parts without clearing it. "/a/b.txt" gives an empty part, "a" and "b.txt", so the
// first part of a rooted path is empty.
void split_path(const std::string& path, std::vector<std::string>& parts) {
    std::string full = to_backslashes(full_file_path(path, ""));
    size_t pos = 0;
    for (;;) {
        auto sep = full.find('/', pos);
        if (sep == npos) {
            parts.push_back(full.substr(pos));
            return;
        }
        parts.push_back(full.substr(pos, sep - pos));
        pos = sep + 1;
    }
}

// Takes a relative path from the folder of base, or from the current folder if base is empty. With
// base "/data/x.txt", "sub/f.txt" gives "/data/sub/f.txt" whether or not sub exists. Links in a
// folder that can be entered are resolved; the file name itself is not looked up.
std::string full_file_path(const std::string& path, const std::string& base) {
    if (path.empty())
        return "";
    const std::string saved = current_dir();
    // The base's folder, then the path's, taken as entering them would.
    std::string here = saved;
    bool base_entered = base.empty();
    if (!base_entered) {
        const std::string entered = entered_folder(file_dir_in(base, &here), here);
        base_entered = !entered.empty();
        if (base_entered)
            here = entered;
    }
    // A folder that cannot be entered is composed by hand, so a missing "sub/"
    // still leads to "<base folder>/sub/" rather than to the base's folder.
    const std::string start = base_entered ? here : join_lexically(saved, folder_part(base));
    std::string folder;
    // If the base's folder could not be entered, here is still the current folder, and a relative
    // path would be looked up in the wrong place. Such a path goes straight to the textual join.
    if (base_entered || is_rooted(path))
        folder = entered_folder(file_dir_in(path, &here), here);
    if (folder.empty())
        folder = join_lexically(start, folder_part(path));
    return folder + name_with_ext(path);
}

// The last part of base is taken as a file name, so a base folder needs its closing slash. Paths
// that share only the root come back absolute.
std::string relative_path(const std::string& path, const std::string& base) {
    if (path.empty())
        return "";
    if (same_file(path, base))
        return file_name(path) + "." + file_ext(path);
    std::vector<std::string> to, from;
    split_path(path, to);
    split_path(base, from);
    // Index of the last part both paths share; -1 means that not even the first one matches.
    int common = -1;
    while (size_t(common + 1) < std::min(to.size(), from.size()) &&
           to[common + 1] == from[common + 1])
        ++common;
    if (common < 0)
        return path;
    if (common == 0)
        return full_file_path(path, "");
    std::string out;
    // Climbs once for each folder of base below the shared part, leaving out its file name. From
    // base "/a/d/e.txt" to "/a/b/c.txt", common is 1 and there are 4 - 1 - 2 = 1 climbs, giving
    // "../b/c.txt".
    for (int k = 0; k < int(from.size()) - common - 2; ++k)
        out += "../";
    for (size_t k = common + 1; k < to.size(); ++k)
        out += (k > size_t(common + 1) ? "/" : "") + to[k];
    return out;
}

// Compares the resolved paths as text, so letter case counts, and two links to one file under
// different names are taken as different.
bool same_file(const std::string& a, const std::string& b) {
    return to_backslashes(full_file_path(a, "")) == to_backslashes(full_file_path(b, ""));
}

// Despite the name, it turns backslashes into forward slashes.
std::string to_backslashes(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Doubles the buffer while the path does not fit; other errors give an empty string. The result
// otherwise ends with '/', which the joins by plain concatenation rely on.
std::string current_dir() {
    std::string buffer(256, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return "";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    if (buffer.empty() || buffer.back() != '/')
        buffer += '/';
    return buffer;
}

// Enters the folder that holds path, not path itself unless it ends with a separator. An empty
// result means the current folder has not changed.
std::string change_dir(const std::string& path) {
    std::string folder = file_dir(path);
    if (folder.empty() || chdir(folder.c_str()) != 0)
        return "";
    return folder;
}

// Enters the folder part of path, creating it if entering fails. mkdir makes one level only, so
// the parent must exist. The current folder is returned in either case, so the caller has to
// compare it to learn whether the move worked.
std::string make_dir(const std::string& path) {
    std::string folder = folder_part(path);
    if (folder.empty() && has_drive(path))
        folder = path.substr(0, 2) + "/";
    if (chdir(folder.c_str()) != 0) {
        get_log().set_level(2).write("Directory  '").write(folder).write("'  not found, creating");
        if (mkdir(folder.c_str(), 0777) == 0 && chdir(folder.c_str()) != 0)
            get_log().set_level(1).write("Cannot enter ").write(folder);
    }
    return current_dir();
}

// Returns the executable's folder with its closing slash, or an empty string if the link cannot be
// read. The buffer is static and shared by all callers, so the pointer must not be freed.
const char* module_folder() {
    static char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    // readlink does not terminate the text, which is why the buffer has one byte more than it may
    // fill.
    buffer[n > 0 ? n : 0] = '\0';
    char* slash = std::strrchr(buffer, '/');
    if (slash)
        slash[1] = '\0';
    else
        buffer[0] = '\0';
    return buffer;
}

// True for folders as well as files. A miss is logged, so is_file or is_directory suits a silent
// check better.
bool file_exists(const std::string& path) {
    if (access(to_backslashes(path).c_str(), F_OK) == 0)
        return true;
    get_log().set_level(1).write("File ").write(path).write(" not exists");
    return false;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(to_backslashes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whatever exists and is neither a folder nor a device passes, pipes and sockets included. Links
// are followed.
bool is_file(const std::string& path) {
    struct stat st;
    return stat(to_backslashes(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
           !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

std::uint64_t free_disk_space() { return free_disk_space("."); }

// Counts the space open to ordinary users, in bytes: 1000 blocks of 4096 give 4096000. Zero may
// mean a full disk or a failed query.
std::uint64_t free_disk_space(const std::string& folder) {
    struct statvfs st;
    if (statvfs(to_backslashes(folder).c_str(), &st) != 0)
        return 0;
    // Both factors are widened first so that the product is calculated in 64 bits.
    return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize);
}
