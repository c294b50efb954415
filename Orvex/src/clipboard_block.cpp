/*
 * Makes and reads a fixed-size record that holds a time stamp and the path of a transfer file, and
 * prepares the folder for such files. make_block and read_block mirror each other: the stamp
 * starts at byte 0, the path at block_path_offset, and each ends in a zero byte. The folder, the
 * file name and the reader's checks belong together, so a change to how names are formed must also
 * satisfy read_block.
 */
#include "orvex/clipboard_block.h"

#include "api/log.h"
#include "daxo/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {

namespace {

// Eight characters and the zero byte; a time the calendar cannot hold reads
// as the fallback.
void clock_text(char* buffer, const char* format, const char* fallback) {
    const std::time_t t = stamp_clock()();
    std::tm local{};
    // strftime may use all 9 bytes but returns the count without the zero byte, hence 8. After a
    // failure the buffer's content is undefined, so the fallback overwrites it.
    if (!localtime_r(&t, &local) || std::strftime(buffer, 9, format, &local) != 8)
        std::strcpy(buffer, fallback);
}

// A folder of this user, no link; its mode made 0700.
bool take_private_folder(const std::string& folder) {
    struct stat st;
    // lstat does not follow links, so a link under this name fails the folder test below. The
    // second lstat fills `st` for a folder just made.
    if (lstat(folder.c_str(), &st) != 0 &&
        (errno != ENOENT || mkdir(folder.c_str(), 0700) != 0 || lstat(folder.c_str(), &st) != 0)) {
        get_log().set_level(1).write("Transfer folder not made: ").write(folder).write(" - ").write(
            std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        get_log().set_level(1).write("Transfer folder refused (not a folder of this user): ").write(
            folder);
        return false;
    }
    // The mask takes in the set-id and sticky bits, so 02700 is reset as well.
    if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        get_log().set_level(1).write("Transfer folder not made private: ").write(folder);
        return false;
    }
    return true;
}

// Neither '/' nor '.' is admitted, so read_block refuses a subfolder or ".." after the folder's
// name.
bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// The text of a half up to its zero byte; false when the half holds none.
bool half_text(const std::uint8_t* half, std::string& out) {
    const std::uint8_t* end = std::find(half, half + block_path_offset, std::uint8_t(0));
    if (end == half + block_path_offset)
        return false;
    out.assign(half, end);
    return true;
}

} // namespace

// Returned by reference: assigning another function changes the time that both _strdate and
// _strtime report.
std::function<std::time_t()>& stamp_clock() {
    static std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    return clock;
}

// The buffer must hold 9 bytes, eight characters and the zero.
char* _strdate(char* buffer) {
    clock_text(buffer, "%m/%d/%y", "00/00/00");
    return buffer;
}

char* _strtime(char* buffer) {
    clock_text(buffer, "%H:%M:%S", "00:00:00");
    return buffer;
}

std::string copy_stamp() {
    char date[9], time[9];
    return std::string(_strdate(date)) + " " + _strtime(time);
}

std::string transfer_folder() { return qor::settings_folder() + "transfer/"; }

bool make_transfer_folder() {
    std::string settings = qor::settings_folder();
    // Takes off the closing '/', which settings_folder must therefore supply; transfer_folder
    // relies on it too.
    settings.pop_back();
    struct stat st;
    // stat follows links, so the settings folder itself may be one. mkdir makes only this last
    // level.
    if (stat(settings.c_str(), &st) != 0 && mkdir(settings.c_str(), 0700) != 0) {
        get_log().set_level(1).write("Settings folder not made: ").write(settings);
        return false;
    }
    std::string folder = transfer_folder();
    folder.pop_back();
    return take_private_folder(folder);
}

// The process id keeps programs running at the same time apart. `program` may hold only characters
// that name_char admits, or read_block will refuse the path.
std::string transfer_file(const std::string& program) {
    return transfer_folder() + program + "-" + std::to_string(getpid()) + ".xyz";
}

bool make_block(const std::string& stamp, const std::string& path, std::vector<std::uint8_t>& out) {
    // A text that would fill its part entirely is refused, since the zeros set below must leave at
    // least one byte to end it. `out` is then unchanged.
    if (stamp.size() >= block_path_offset || path.size() >= block_size - block_path_offset)
        return false;
    out.assign(block_size, 0);
    std::copy(stamp.begin(), stamp.end(), out.begin());
    std::copy(path.begin(), path.end(), out.begin() + block_path_offset);
    return true;
}

bool read_block(const std::uint8_t* data, std::size_t size, const std::string& folder,
                std::string& stamp, std::string& path, std::string& reason) {
    if (size != block_size) {
        reason = "the record holds " + std::to_string(size) + " bytes, not 512";
        return false;
    }
    // Local copies, so the caller's stamp and path stay as they were when the record is refused.
    std::string s, p;
    if (!half_text(data, s) || !half_text(data + block_path_offset, p)) {
        reason = "a text of the record has no end";
        return false;
    }
    const std::string ext = ".xyz";
    // The length test comes first: it demands at least one character of name and keeps the
    // subtraction from wrapping. With the folder "/a/transfer/", "/a/transfer/p-12.xyz" passes and
    // "/a/transfer/b/c.xyz" fails on its extra '/'.
    const bool in_folder = !folder.empty() && p.size() > folder.size() + ext.size() &&
                           p.compare(0, folder.size(), folder) == 0 &&
                           p.compare(p.size() - ext.size(), ext.size(), ext) == 0;
    if (!in_folder || !std::all_of(p.begin() + std::ptrdiff_t(folder.size()),
                                   p.end() - std::ptrdiff_t(ext.size()), name_char)) {
        reason = "the record names a file outside the transfer folder: " + p;
        return false;
    }
    stamp = std::move(s);
    path = std::move(p);
    return true;
}

std::string& last_pasted_stamp() {
    static std::string stamp;
    return stamp;
}

} // namespace orvex
