/*
 * Writes new contents to a temporary beside the target and renames it over the target on commit,
 * so readers see the old file or the new one. An object is constructed, written to, then
 * committed; without a commit the destructor removes the temporary. While a rename_batch is open,
 * commit only queues the rename. Devices, pipes and files in folders that refuse a temporary are
 * written in place, without that protection.
 */
#include "api/replacement_file.h"

#include "api/rename_batch.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

replacement_file::replacement_file(const std::string& path) : target_(path) {
    struct stat st = {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    char resolved[PATH_MAX];
    if (exists && ::realpath(path.c_str(), resolved))
        target_ = resolved; // replace the file a link points at, not the link
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return;
    }
    if (exists && !S_ISREG(st.st_mode)) { // a device or pipe is written to, never replaced
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        in_place_ = true;
        return;
    }
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        // The same folder keeps the rename within one file system. rename_batch::stale_temporary
        // parses this form, so the two must change together.
        temporary_ = target_ + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ >= 0) {
        // The mode given to open is cut by the umask; this restores the old file's permissions.
        if (exists)
            (void)::fchmod(fd_, st.st_mode & 07777);
        return;
    }
    // Without a name, discard() cannot unlink a file that this object did not create.
    temporary_.clear();
    int why = errno;
    if (exists && (why == EACCES || why == EPERM || why == EROFS) &&
        ::access(target_.c_str(), W_OK) == 0) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        in_place_ = fd_ >= 0;
        return;
    }
    errno = why;
}

replacement_file::~replacement_file() { discard(); }

bool replacement_file::write(std::string_view bytes) {
    if (fd_ < 0 || failed_)
        return false;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The failure sticks, so a later commit cannot put a partly written file in place.
            failed_ = true;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

bool replacement_file::commit() {
    if (fd_ < 0)
        return false;
    bool ok = !failed_;
    // Inside a save of several files the rename waits for the save's end, and
    // the bytes must be on the disk before it.
    const bool batched = ok && !in_place_ && rename_batch::is_open();
    if (batched)
        ok = ::fsync(fd_) == 0;
    // close comes first in the expression so that it runs even after a failure; it can itself
    // report a late write error.
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && batched && rename_batch::queue(temporary_, target_)) {
        // The batch now owns the temporary; clearing the name keeps the destructor from deleting
        // it.
        temporary_.clear();
        return true;
    }
    if (ok && !in_place_)
        ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok && !in_place_) {
        const int why = errno;
        ::unlink(temporary_.c_str());
        errno = why;
    }
    temporary_.clear();
    return ok;
}

// Keeps errno, so that a caller can still report why the write failed.
void replacement_file::discard() {
    const int why = errno;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = why;
}

bool replace_file_contents(const std::string& path, std::string_view bytes) {
    replacement_file file(path);
    return file.write(bytes) && file.commit();
}
