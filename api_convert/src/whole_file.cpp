/*
 * Loads a regular file into a string, behind room zero bytes kept free at the front. Once the file
 * is open, success and failure share one exit that closes it, and a failure leaves the string
 * empty and the reason in errno.
 */
#include "api_convert/whole_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_whole_file(const std::string& path, std::string& bytes, std::size_t room) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ok = false;
    }
    if (ok) {
        // The size is taken once, so bytes added to the file later are not read.
        bytes.resize(room + std::size_t(st.st_size));
        std::size_t got = room;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break; // a file that shrank meanwhile gives what it still held
            got += std::size_t(n);
        }
        bytes.resize(got);
    }
    // close may change errno, so the earlier reason is carried across it.
    const int why = errno;
    ::close(fd);
    errno = why;
    if (!ok)
        bytes.clear();
    return ok;
}
