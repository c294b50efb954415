#include "ruzure/open_project.h"

#include "api/file_dialogs.h"
#include "api/log.h"
#include "api/marker_files.h"
#include "api/path_utils.h"
#include "daxo/image_io.h"
#include "daxo/messages.h"
#include "ruzure/calibration_data.h"
#include "ruzure/camera_check.h"
#include "ruzure/project_file.h"
#include "ruzure/ruzure_api.h"
#include "ui/common_dialogs.h"
#include "ui/cursor.h"

namespace ruzure {

namespace {

bool box_says_yes(const std::string &text) {
    return ui::message_box(text, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

bool named_file_present(const std::string &name) {
    return file_present(project_file_path(name));
}

// The existence flag of a named file; a missing one is reported by its name.
int found(const std::string &name) {
    if (named_file_present(name))
        return 1;
    report_not_found(name);
    return 0;
}

// The markers of the file, or none and false when it cannot be read.
bool read_markers(const std::string &name, qor::markersArray &markers) {
    markers.clear();
    try {
        read_markers_file(project_file_path(name), markers, 0);
        return true;
    } catch (const qor::GenericError &) {
        markers.clear();
        return false;
    }
}

// Reads the image under the name with the markers of a mark file that exists;
// true when the image came. An image whose markers fail to read stays without
// them, and counts as not come so that the user is asked.
bool image_came(qor::imagesList &list, const std::string &map, const std::string &mark_file,
                const std::string &image_name) {
    if (!named_file_present(map))
        return false;
    const int before = list.count();
    const std::string markers = named_file_present(mark_file) ? project_file_path(mark_file) : "";
    try {
        read_image(list, project_file_path(map), markers, image_name, qor::qorRect{}, true);
    } catch (const qor::GenericError &e) {
        get_log().set_level(2).write("Open Project: ").write(map).write(": ").write(e.what);
        if (list.count() > before)
            list.at(list.count() - 1)->markers.clear();
        return false;
    }
    return list.count() > before;
}

template <class Slot> using table = std::array<Slot, camera_slots>;

// The flags of every slot cleared, then the names of the counted ones judged.
template <class Slot> void start_table(table<Slot> &slots, int count, const char *name_error) {
    for (Slot &c : slots)
        c.clear_flags();
    for (int i = 0; i < count; ++i) {
        Slot &c = slots[std::size_t(i)];
        c.name_ok = camera_name_usable(c.camera_name) ? 1 : 0;
        if (!c.name_ok)
            qor::message(name_error, false);
    }
}

// The record starts from the defaults, so that keys the file lacks never keep
// a former project's values.
void read_camera(const std::string &name, qor::cameraFeatures &camera) {
    camera.clear();
    read_camera_file(project_file_path(name), camera);
}

// One marker file of each counted slot into its markers, setting its flag;
// false when `go_on` answers No for a file that cannot be read.
template <class Slot, class Ask>
bool read_marker_files(table<Slot> &slots, int count, std::string camera_slot::*file,
                       qor::markersArray camera_slot::*markers, int camera_slot::*flag, Ask go_on) {
    for (int i = 0; i < count; ++i) {
        Slot &c = slots[std::size_t(i)];
        c.*flag = read_markers(c.*file, c.*markers) ? 1 : 0;
        if (!(c.*flag) && !go_on())
            return false;
    }
    return true;
}

const char *const geometry_error = "Geometry mark file contains error. Would you like to continue?";
const char *const image_marks_error = "Image mark file contains error. Would you like to continue?";

// False when the user chose to end the action.
bool open_calibration_cameras(qor::imagesList &list) {
    using slot = calibration_camera_slot;
    auto &slots = deformation_project.calibration_cameras;
    const int n = deformation_project.calibration_camera_count;
    start_table(slots, n, "Camera Name Error!");
    check_calibration_camera_files();
    // A file that failed the check is still read, but the camera stays unready.
    for (int i = 0; i < n; ++i) {
        slot &c = slots[std::size_t(i)];
        if (named_file_present(c.camera_file))
            read_camera(c.camera_file, c.camera);
        else
            report_not_found(c.camera_file);
    }
    // Whatever the answers, the next camera is read.
    read_marker_files(slots, n, &slot::mesh_mark_file, &slot::geometry_markers, &slot::geometry_ok,
                      [] {
                          box_says_yes(geometry_error);
                          return true;
                      });
    read_marker_files(slots, n, &slot::image_mark_file, &slot::image_markers,
                      &slot::image_markers_ok, [] {
                          box_says_yes(image_marks_error);
                          return true;
                      });
    for (int i = 0; i < n; ++i) {
        slot &c = slots[std::size_t(i)];
        c.map_found = found(c.calibration_map);
        c.map_markers_found = found(c.calibration_mark_file);
        if (!image_came(list, c.calibration_map, c.calibration_mark_file, c.camera_name) &&
            !box_says_yes("Calibration map contains error. Would you like to continue?"))
            return false;
    }
    for (int i = 0; i < n; ++i) {
        slot &c = slots[std::size_t(i)];
        c.calibration_data_found = named_file_present(c.calibration_data_file) ? 1 : 0;
    }
    return true;
}

void open_calculation_cameras(qor::imagesList &list) {
    using slot = calculation_camera_slot;
    auto &slots = deformation_project.calculation_cameras;
    const int n = deformation_project.calculation_camera_count;
    start_table(slots, n, "Calculation Camera Name Error!");
    if (!read_calibration_data_files())
        qor::message("There Were Some Errors During Reading Calibration Files!", false);
    for (int i = 0; i < n; ++i) {
        slot &c = slots[std::size_t(i)];
        if (named_file_present(c.camera_file)) {
            read_camera(c.camera_file, c.camera);
            c.camera_ok = 1;
        } else {
            report_not_found(c.camera_file);
        }
    }
    if (!check_calculation_camera_files())
        qor::message("There Were Some Errors During Reading Camera Parameters Files!", false);
    read_marker_files(slots, n, &slot::mesh_mark_file, &slot::geometry_markers, &slot::geometry_ok,
                      [] {
                          qor::message(geometry_error, true);
                          return true;
                      });
    if (!read_marker_files(slots, n, &slot::image_mark_file, &slot::image_markers,
                           &slot::image_markers_ok,
                           [] { return qor::message(image_marks_error, true); }))
        return;
    struct wind_images {
        std::string slot::*map;
        std::string slot::*mark_file;
        int slot::*found;
        const char *suffix;
    };
    const wind_images winds[] = {
        {&slot::wind_off_map, &slot::wind_off_mark_file, &slot::wind_off_map_found, "_off"},
        {&slot::wind_on_map, &slot::wind_on_mark_file, &slot::wind_on_map_found, "_on"},
    };
    for (const wind_images &w : winds)
        for (int i = 0; i < n; ++i) {
            slot &c = slots[std::size_t(i)];
            c.*w.found = found(c.*w.map);
            if (!named_file_present(c.*w.mark_file))
                report_not_found(c.*w.mark_file);
            if (!image_came(list, c.*w.map, c.*w.mark_file, c.camera_name + w.suffix) &&
                !box_says_yes("Calculation map contains error. Would you like to continue?"))
                return;
        }
}

} // namespace

void open_deformation_project_file(qor::imagesList &list, const std::string &path) {
    ui::wait_cursor wait;
    deformation_project.project_path = full_file_path(path);
    if (!read_deformation_project(deformation_project.project_path)) {
        qor::message("It is impossible to open Deformation project. No data in IMD file", false);
        return;
    }
    if (open_calibration_cameras(list))
        open_calculation_cameras(list);
}

void open_deformation_project(qor::imagesList &list) {
    std::string path = "*.imd";
    if (!choose_file(true, "Deformation Project", "imd", path, "", nullptr))
        return;
    if (list.count() > 0) {
        if (ui::message_box("All previous data will be removed.\nWould you like to continue?",
                            ui::MB_YESNO) != ui::IDYES)
            return;
        close_deformation_project(list);
    }
    open_deformation_project_file(list, path);
}

} // namespace ruzure
