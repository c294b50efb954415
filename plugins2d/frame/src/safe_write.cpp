#include "frame2d/safe_write.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/rename_batch.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder_of(const std::string& path) {
    auto sep = path.find_last_of('/');
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string name_of(const std::string& path) {
    auto sep = path.find_last_of('/');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

} // namespace

safe_write::~safe_write() {
    if (!committed_)
        discard();
}

std::string safe_write::temporary_for(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    // Hidden, and unique in the folder; made exclusively, so nothing planted
    // under the name is ever written through.
    std::string stem =
        folder_of(target) + "." + name_of(target) + ".tmp" + std::to_string(getpid()) + "-";
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(counter++);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            files_.emplace_back(name, target);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return name;
}

void safe_write::make_folder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0777) == 0)
        folders_.push_back(folder);
}

// The data on the disk before any name changes, so that a crash never leaves
// a renamed file without its bytes.
static void flush(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void safe_write::commit(const char* file, int line) {
    for (const auto& f : files_)
        flush(f.first);
    // Last made first: a header is made before its arrays, and a header in
    // place whose arrays are not is a result that cannot be read.
    while (!files_.empty()) {
        const auto& [temporary, target] = files_.back();
        if (rename_batch::queue(temporary, target)) {
            files_.pop_back();
            continue;
        }
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            get_log().set_level(2).write("Cannot replace ").write(target);
            discard();
            qor::raise<qor::FileError>(file, line);
        }
        files_.pop_back();
    }
    files_.clear();
    folders_.clear();
    committed_ = true;
}

void safe_write::discard() {
    for (const auto& f : files_)
        std::remove(f.first.c_str());
    files_.clear();
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
        rmdir(it->c_str()); // only when still empty
    folders_.clear();
}
