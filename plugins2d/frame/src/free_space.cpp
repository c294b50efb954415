/*
 * Compares the room in a target's folder with what a writer needs, and logs and raises when it
 * falls short. One hook shared by the whole process, when set, answers in place of the file
 * system.
 */
#include "frame2d/free_space.h"

#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"

namespace {

free_space_hook& hook() {
    static free_space_hook h;
    return h;
}

} // namespace

void set_free_space_hook(free_space_hook h) {
    hook() = std::move(h);
}

std::uint64_t free_space_for(const std::string& path) {
    std::string folder = file_dir(path);
    // An empty folder counts as no room, so check_free_space then passes only a need of 0.
    if (folder.empty())
        return 0;
    return hook() ? hook()(folder) : free_disk_space(folder);
}

void check_free_space(const std::string& path, std::uint64_t needed, const char* file, int line) {
    std::uint64_t free = free_space_for(path);
    if (free >= needed)
        return;
    get_log()
        .set_level(2)
        .write("Not enough free space for ")
        .write(path)
        .write(": ")
        .write(static_cast<unsigned long long>(needed))
        .write(" bytes needed, ")
        .write(static_cast<unsigned long long>(free))
        .write(" free");
    qor::raise<qor::FileError>(file, line);
}
