#include "fuzz_input.h"

#include "api/images_list.h"
#include "api/log.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path scratch_folder;

void remove_scratch() {
    std::error_code ignored;
    fs::remove_all(scratch_folder, ignored);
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
    for (const auto& entry : fs::directory_iterator(scratch_folder))
        if (entry.path().filename() != "home")
            fs::remove_all(entry.path());
}

std::string_view input::tail() const {
    std::size_t zero = bytes_.find('\0');
    return zero == std::string_view::npos ? std::string_view() : bytes_.substr(zero + 1);
}

std::string input::file(const std::string& name, std::string_view bytes) const {
    fs::path path = scratch_folder / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return path.string();
}

std::string input::file_with_hole(const std::string& name, std::string_view bytes, std::size_t at,
                                  std::uint64_t hole) const {
    at = std::min(at, bytes.size());
    std::string path = file(name, bytes.substr(0, at));
    if (hole == 0 && at == bytes.size())
        return path;
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(at + hole));
    out.write(bytes.data() + at, std::streamsize(bytes.size() - at));
    out.close();
    fs::resize_file(path, at + hole + (bytes.size() - at));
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
