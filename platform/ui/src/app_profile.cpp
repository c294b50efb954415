// The application's profile (settings.ini sections per program), the recent-file
// list and the About facts.
#include "ui/application.h"
#include "ui/framework.h"
#include "ui/menu.h"

#include "daxo/settings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace ui {

namespace {
const char *const recent_section = "Recent File List";
// Stands for a missing entry when passed as the fallback, so that an entry stored as empty text
// can be told from one that is not there.
const char *const absent = "\x01no value";
} // namespace

std::string application::profile_name() const {
    return app_name();
}

std::string application::get_profile_string(const std::string &section, const std::string &entry,
                                            const std::string &fallback) const {
    // The key path is the program's name, a slash and the section, so programs with different
    // names do not share entries. Reads and writes must build it the same way.
    return qor::reg_get_string(profile_name() + "/" + section, entry, fallback);
}

void application::write_profile_string(const std::string &section, const std::string &entry,
                                       const std::string &value) {
    qor::reg_set_string(profile_name() + "/" + section, entry, value);
}

int application::get_profile_int(const std::string &section, const std::string &entry,
                                 int fallback) const {
    std::string v = get_profile_string(section, entry, absent);
    if (v == absent)
        return fallback;
    char *end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // strtol stops at the first character that is no digit: "12px" gives 12, while "abc" leaves
    // end at the start and gives the fallback, as does an empty value.
    return end != v.c_str() ? int(n) : fallback;
}

void application::write_profile_int(const std::string &section, const std::string &entry,
                                    int value) {
    write_profile_string(section, entry, std::to_string(value));
}

void application::load_std_profile_settings(int max_recent) {
    // Capped at the number of recent-file command ids, so that each entry has an id of its own.
    // Zero turns the list off.
    max_recent_ = std::clamp(max_recent, 0, ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1);
    recent_.clear();
    for (int i = 1; i <= max_recent_; ++i) {
        std::string p = get_profile_string(recent_section, "File" + std::to_string(i));
        // Empty slots and repeats are skipped, which closes the gaps: slots a, empty, a, b load as
        // a, b.
        if (!p.empty() && std::find(recent_.begin(), recent_.end(), p) == recent_.end())
            recent_.push_back(p);
    }
}

void application::save_std_profile_settings() {
    for (int i = 1; i <= max_recent_; ++i) {
        std::string key = "File" + std::to_string(i);
        // Slots past the end of the list get an empty value. Without that, a file removed from the
        // list would come back at the next load.
        std::string value = i <= int(recent_.size()) ? recent_[size_t(i - 1)] : std::string();
        if (get_profile_string(recent_section, key) != value)
            write_profile_string(recent_section, key, value);
    }
}

void application::add_to_recent_file_list(const std::string &path) {
    if (max_recent_ <= 0 || path.empty())
        return;
    // Taking the path out first makes a reopened file move to the front instead of appearing
    // twice: a, b, c with c added becomes c, a, b. Paths are compared as plain text.
    recent_.erase(std::remove(recent_.begin(), recent_.end(), path), recent_.end());
    recent_.insert(recent_.begin(), path);
    if (int(recent_.size()) > max_recent_)
        recent_.resize(size_t(max_recent_));
}

void application::remove_from_recent_file_list(int index) {
    if (index >= 0 && index < int(recent_.size()))
        recent_.erase(recent_.begin() + index);
}

void application::update_recent_menu(menu &m) const {
    if (max_recent_ <= 0)
        return;
    int at = -1;
    menu *holder = m.find_command(ID_FILE_MRU_FILE1, &at);
    if (!holder)
        return;
    // The entries stand where "Recent File" stood; without files it stays, disabled.
    while (at < holder->get_menu_item_count()) {
        // Removing an item moves the next one to the same position, so `at` stays put until an id
        // outside the recent-file range, or the end of the menu, is reached.
        int id = holder->get_menu_item_id(at);
        if (id < ID_FILE_MRU_FILE1 || id > ID_FILE_MRU_LAST)
            break;
        holder->remove_menu(at, MF_BYPOSITION);
    }
    if (recent_.empty()) {
        // This item keeps the first recent-file id in the menu. The next update finds its place by
        // that id and would do nothing without it.
        holder->insert_menu(at, MF_BYPOSITION | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File");
        return;
    }
    for (size_t i = 0; i < recent_.size(); ++i) {
        std::string shown;
        for (char c : recent_[i]) {
            shown += c;
            // A single ampersand marks the shortcut letter in menu text, so one in a path is
            // doubled.
            if (c == '&')
                shown += '&';
        }
        // The id carries the index that the command handler works out again by subtraction.
        // "R&D.txt" as the first entry reads "&1 R&&D.txt".
        holder->insert_menu(at + int(i), MF_BYPOSITION, ID_FILE_MRU_FILE1 + int(i),
                            "&" + std::to_string(i + 1) + " " + shown);
    }
}

about_facts get_about_facts(const std::string &version, const std::string &folder) {
    about_facts f;
    f.version = version;
    long page = sysconf(_SC_PAGESIZE);
    long pages = sysconf(_SC_PHYS_PAGES);
    // sysconf returns -1 on failure, and the field then keeps its initial value.
    if (page > 0 && pages > 0)
        f.physical_kb = (unsigned long long)pages * (unsigned long long)page / 1024;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long value = 0;
    std::string unit;
    // Takes three words at a time: name, number, unit. The loop ends at the wanted name or at the
    // first group that does not fit this pattern.
    while (meminfo >> key >> value >> unit)
        if (key == "MemAvailable:") {
            f.available_kb = value;
            break;
        }
    // Falls back to the free pages, which leave out cache memory the system could reclaim, so this
    // figure tends to be lower.
    if (f.available_kb == 0) {
        long avail = sysconf(_SC_AVPHYS_PAGES);
        if (page > 0 && avail > 0)
            f.available_kb = (unsigned long long)avail * (unsigned long long)page / 1024;
    }
    struct statvfs fs {};
    // f_bavail counts blocks of f_frsize bytes open to ordinary users: 1000000 blocks of 4096
    // bytes give 4000000 KB.
    if (statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0)
        f.free_disk_kb = (unsigned long long)fs.f_bavail * (unsigned long long)fs.f_frsize / 1024;
    struct utsname u {};
    if (uname(&u) == 0)
        f.cpu = u.machine;
    return f;
}

} // namespace ui
