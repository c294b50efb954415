// The INI class: load a file read-only, then read, set and delete keys in
// memory.
#include "api/qor_ini_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    std::string path = in.file("f.ini", in.all());
    fuzz::read_quietly([&] {
        qor_ini_file ini;
        ini.open(path, true);
        ini.get_value("head", "version", "none");
        ini.get_value("camera", "camera_ID", "");
        ini.read_only = false; // changes stay in memory: the file is never saved
        ini.set_value("camera", "focus", "0.1");
        ini.delete_key("head", "version");
        ini.modified = false;
    });
    return 0;
}
