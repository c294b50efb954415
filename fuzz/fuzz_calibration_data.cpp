// Calibration data files, read into one calculation camera.
#include "daxo/messages.h"
#include "fuzz_input.h"
#include "ruzure/calibration_data.h"
#include "ruzure/ruzure_api.h"

// Writes the whole input as c.dat and points a project of one camera at it, with the project state
// rebuilt first so nothing carries over between inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The comma expression installs the hook once, on the first input.
    static const bool quiet =
        (qor::set_message_hook([](qor::message_kind, const std::string &) { return false; }), true);
    (void)quiet;
    fuzz::input in(data, size);
    const std::string path = in.file("c.dat", in.all());
    ruzure::deformation_project = ruzure::deformation_project_state{};
    ruzure::deformation_project.project_path = path;
    ruzure::deformation_project.calculation_camera_count = 1;
    ruzure::deformation_project.calculation_cameras[0].calibration_data_file = "c.dat";
    fuzz::read_quietly([] { ruzure::read_calibration_data_files(); });
    return 0;
}
