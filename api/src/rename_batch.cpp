/*
 * Collects the renames of a save of several files and carries them out together at the end.
 * Batches nest through one shared depth count: queue() adds to a common list, and only the
 * outermost batch renames or cleans up. Each target is replaced in turn, so a failure midway
 * leaves the earlier ones replaced. Cleaning up also removes temporaries left in the same folders
 * by processes that no longer run.
 */
#include "api/rename_batch.h"

#include "api/log.h"
#include "api/shared_ptr.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct batch_state {
    int depth = 0;
    std::vector<std::pair<std::string, std::string>> renames; // temporary, target
    long renames_done = 0;                                    // by the process, for the fault hook
};

batch_state &state() {
    static qor::shared_ptr<batch_state> shared("rename_batch", true);
    return *shared.get();
}

std::string folder_of(const std::string &path) {
    const auto sep = path.find_last_of('/');
    return sep == std::string::npos ? std::string(".") : path.substr(0, sep + 1);
}

long fault_at() {
    const char *text = std::getenv("VARNOK_FAULT_RENAME");
    return text ? std::strtol(text, nullptr, 10) : 0;
}

void sweep(const std::set<std::string> &folders) {
    for (const std::string &folder : folders) {
        DIR *d = ::opendir(folder.c_str());
        if (!d)
            continue;
        // Names are collected first and removed after closedir, because what readdir returns for a
        // folder changed during the scan is unspecified.
        std::vector<std::string> stale;
        while (const dirent *e = ::readdir(d))
            if (rename_batch::stale_temporary(e->d_name))
                stale.push_back(e->d_name);
        ::closedir(d);
        for (const std::string &name : stale)
            ::unlink((folder + "/" + name).c_str());
    }
}

// Removes what is still queued, then the stale temporaries of its folders.
void end_batch(batch_state &s) {
    std::set<std::string> folders;
    for (const auto &[temporary, target] : s.renames) {
        folders.insert(folder_of(target));
        ::unlink(temporary.c_str());
    }
    s.renames.clear();
    sweep(folders);
}

} // namespace

rename_batch::rename_batch() { outer_ = state().depth++ == 0; }

rename_batch::~rename_batch() {
    batch_state &s = state();
    --s.depth;
    if (outer_) {
        // Unlinking and scanning folders can change errno, which the caller may still want to read
        // after a failed save.
        const int why = errno;
        end_batch(s);
        errno = why;
    }
}

bool rename_batch::commit() {
    batch_state &s = state();
    // An inner batch reports success although nothing is renamed yet; its entries wait for the
    // outermost commit.
    if (!outer_)
        return true;
    const long fault = fault_at();
    std::set<std::string> folders;
    for (std::size_t i = 0; i < s.renames.size(); ++i) {
        const auto &[temporary, target] = s.renames[i];
        folders.insert(folder_of(target));
        // The count runs over the whole process: with 3, two renames happen and the process ends
        // before the third. _exit runs no destructors, so the temporaries stay on disk.
        if (fault > 0 && ++s.renames_done == fault)
            _exit(70);
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            const int why = errno;
            get_log().set_level(2).write("Cannot replace ").write(target);
            failed_ = target;
            ::unlink(temporary.c_str());
            // Drops the entries already renamed and the failed one, so that end_batch unlinks only
            // the temporaries after it. If the second of three fails, the first target is new and
            // the other two keep their old contents.
            s.renames.erase(s.renames.begin(), s.renames.begin() + std::ptrdiff_t(i) + 1);
            end_batch(s);
            errno = why;
            return false;
        }
    }
    s.renames.clear();
    sweep(folders);
    return true;
}

bool rename_batch::is_open() { return state().depth > 0; }

bool rename_batch::queue(const std::string &temporary, const std::string &target) {
    batch_state &s = state();
    if (s.depth == 0)
        return false;
    s.renames.emplace_back(temporary, target);
    return true;
}

bool rename_batch::stale_temporary(const std::string &name) {
    const auto at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0)
        return false;
    // Nine digits at most keep the id within an int. "a.txt.tmp123_4" gives pid 123; a tenth digit
    // stands where the separator must be and the name is refused.
    std::size_t i = at + 4, digits = 0;
    long pid = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 9; ++i, ++digits)
        pid = pid * 10 + (name[i] - '0');
    if (digits == 0 || i >= name.size() || (name[i] != '-' && name[i] != '_') || i + 1 == name.size())
        return false;
    for (++i; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    if (pid <= 0 || pid == getpid())
        return false;
    // Signal 0 only probes. EPERM would mean that the process exists under another user, so only
    // ESRCH makes the file stale.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}
