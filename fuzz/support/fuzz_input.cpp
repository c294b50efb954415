#include "fuzz_input.h"

#include "api/images_list.h"
#include "api/log.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path scratch_folder;

void remove_scratch() {
    std::error_code ignored;
    fs::remove_all(scratch_folder, ignored);
}

[[noreturn]] void scratch_failed(const char* what, const std::string& path) {
    std::fprintf(stderr, "fuzz scratch folder: cannot %s %s: %s\n", what, path.c_str(),
                 std::strerror(errno));
    std::abort();
}

// Removes the files of the folder and empties its folders, which are kept:
// making and removing a folder for every input costs more than many reads.
// The top folder keeps "home" as it is.
void empty_folder(const std::string& folder, bool top) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        scratch_failed("list", folder);
    std::vector<std::string> files, folders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || (top && name == "home"))
            continue;
        bool is_folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            is_folder = fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode);
        }
        (is_folder ? folders : files).push_back(name);
    }
    for (const std::string& name : files)
        if (unlinkat(dirfd(dir), name.c_str(), 0) != 0 && errno != ENOENT)
            scratch_failed("remove", folder + "/" + name);
    closedir(dir);
    for (const std::string& name : folders)
        empty_folder(folder + "/" + name, false);
}

} // namespace

// Once per process, before the first input: a scratch folder (in memory when
// it can be) that is also the settings home, no windows, no log output, and
// the image format plug-ins of the program folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path().string()) +
                          "/varnok-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    scratch_folder = pattern;
    std::atexit(remove_scratch);
    setenv("VARNOK_HOME", (scratch_folder / "home").c_str(), 1);
    setenv("VARNOK_HEADLESS", "1", 1);
    get_log_mgr()->set_threshold(0);
    qor::register_plugins("*.2dio", nullptr);
    return 0;
}

namespace fuzz {

input::input(const std::uint8_t* data, std::size_t size)
    : bytes_(reinterpret_cast<const char*>(data), size) {
    empty_folder(scratch_folder.string(), true);
}

std::string_view input::tail() const {
    std::size_t zero = bytes_.find('\0');
    return zero == std::string_view::npos ? std::string_view() : bytes_.substr(zero + 1);
}

std::string input::file(const std::string& name, std::string_view bytes) const {
    return file_with_hole(name, bytes, bytes.size(), 0);
}

std::string input::file_with_hole(const std::string& name, std::string_view bytes, std::size_t at,
                                  std::uint64_t hole) const {
    at = std::min(at, bytes.size());
    const std::string path = (scratch_folder / name).string();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        fs::create_directories(fs::path(path).parent_path());
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0)
        scratch_failed("write", path);
    // The bytes after the first `at` go after the hole, which the file system
    // leaves unwritten.
    for (std::size_t done = 0; done < bytes.size();) {
        const std::uint64_t offset = done < at ? done : done + hole;
        const std::size_t part = (done < at ? at : bytes.size()) - done;
        const ssize_t n = pwrite(fd, bytes.data() + done, part, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            scratch_failed("write", path);
        done += std::size_t(n);
    }
    if (ftruncate(fd, off_t(bytes.size() + hole)) != 0 || close(fd) != 0)
        scratch_failed("write", path);
    return path;
}

int read_as_image(const std::uint8_t* data, std::size_t size, const std::string& name) {
    input in(data, size);
    return read_image_file(in.file(name, in.all()));
}

int read_image_file(const std::string& path, int window) {
    // Rows count from the bottom in a region: the window lies below the top.
    qor::qorRect region;
    if (window >= 0) {
        const std::int32_t x = 8 * (window % 16), down = 8 * (window / 16);
        region = {x, 515 - down, x + 64, 451 - down};
    }
    qor::imagesList list;
    read_quietly([&] { read_image(list, path, "", "", region, false); });
    return 0;
}

} // namespace fuzz
