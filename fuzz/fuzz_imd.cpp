// Deformation projects: the ".imd", a camera file and a calibration data file,
// separated by zero bytes, in one folder. The project is read with its camera
// checks and calibration data files as Open Project reads them.
#include "daxo/messages.h"
#include "fuzz_input.h"
#include "ruzure/calibration_data.h"
#include "ruzure/camera_check.h"
#include "ruzure/project_file.h"
#include "ruzure/ruzure_api.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet =
        (qor::set_message_hook([](qor::message_kind, const std::string &) { return false; }), true);
    (void)quiet;
    fuzz::input in(data, size);
    std::string_view rest = in.all();
    std::string_view parts[3];
    for (std::string_view &part : parts) {
        const std::size_t zero = rest.find('\0');
        part = rest.substr(0, zero);
        rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
    }
    const std::string project = in.file("p.imd", parts[0]);
    in.file("c.cam", parts[1]);
    in.file("c.dat", parts[2]);
    ruzure::deformation_project = ruzure::deformation_project_state{};
    ruzure::deformation_project.project_path = project;
    fuzz::read_quietly([&] {
        ruzure::read_deformation_project(project);
        ruzure::check_calibration_camera_files();
        ruzure::check_calculation_camera_files();
        ruzure::read_calibration_data_files();
    });
    return 0;
}
