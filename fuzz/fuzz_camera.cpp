// Camera files, in the camera file form and the INI form; the first byte
// chooses.
#include "api/camera_features.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    std::string path = in.file("c.cam", in.after_choice());
    qor::cameraFeatures camera;
    fuzz::read_quietly([&] {
        if (in.choice() & 1)
            read_camera_ini(path, camera);
        else
            read_camera_file(path, camera);
    });
    return 0;
}
