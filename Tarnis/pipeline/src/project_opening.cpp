// Opening a project into the pipeline, converting its test points, and
// converting a list of projects.
#include "tarnis/pipeline/project_opening.h"

#include "tarnis/pipeline/automatic_convert.h"
#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_grid.h"
#include "tarnis/pipeline/save_results.h"
#include "tarnis/pipeline/step_parameters.h"

#include "algorithms/core/progress.h"
#include "algorithms/core/quiet_mode.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/path_utils.h"
#include "daxo/image_io.h"
#include "daxo/messages.h"
#include "kel/files_list_dialog.h"
#include "kel/kel_globals.h"
#include "kel/project_api.h"
#include "kel/project_file.h"
#include "kel/project_images.h"
#include "kel/project_xml.h"
#include "ui/cursor.h"
#include "ui/progress.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tarnis;

namespace {

const char *const continue_question = "Processing the current project is terminated.\nWould you "
                                      "like to continue processing in accordance with list?";

bool known_paint_mode(const std::string &mode) {
    return mode == "double" || mode == "single" || mode == "Tsingle";
}

// The bar of a multi-point or list run; removed on every way out.
class run_bar {
  public:
    run_bar() {
        bar_.create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_THICKFRAME | ui::PBS_SMOOTH,
                    ui::rect{200, 270, 700, 290}, nullptr, 1);
        bar_.set_range(1, 500);
    }
    // At done of total, rounded, at most 500.
    void move(int done, int total) { bar_.set_pos(algo::progress_position(done, total)); }

  private:
    ui::progress_ctrl bar_;
};

// The grid of the point or project; a reading error is shown as an error with
// the file, the plain error and the reader's own reason, and answers false.
bool load_grid() {
    log_reason_scope reason;
    try {
        load_project_grid();
        return true;
    } catch (const qor::GenericError &e) {
        const std::string what = e.what ? e.what : "";
        qor::message_error("Error reading resect Data!\n" + what + " (" + get_kel().mesh_file +
                           ")" + reason.beyond(what));
        return false;
    }
}

void empty_primary_markers() {
    for (qor::markersArray &m : Pipeline.PrimaryMarkers)
        m.clear();
}

// What a point or project starts from after its grid.
void fresh_conversion() {
    Pipeline.ConvertStepFlags.distortion_done = false;
    Pipeline.ReferenceRegionsPending = 1;
}

// A test point's two wind-on images in place of the previous point's, with the
// project's ROI and marker files for them; false when one cannot be read.
bool read_point_images(qor::imagesList &list, const qor::kelStr &k) {
    const std::pair<const qor::cameraFiles *, const char *> cameras[] = {
        {&k.refe_files, wind_on_refe}, {&k.sens_files, wind_on_sens}};
    for (const auto &[files, name] : cameras) {
        qor::imagesList read(false);
        const qor::image *im = read_image_ROI(read, files->wind_on_file, files->wind_on_ROI_file,
                                              files->wind_on_mark_file, name, qor::qorRect{}, true);
        if (!im) {
            get_log()
                .set_level(2)
                .write("Test point not converted, image not read: ")
                .write(files->wind_on_file);
            return false;
        }
        list.replace_or_add(new qor::image(*im), false);
    }
    return true;
}

bool convert_test_points(qor::imagesList &list, bool interactive) {
    qor::kelStr &k = get_kel();
    const std::vector<std::string> refe(k.refe_files.list.begin(), k.refe_files.list.end());
    const std::vector<std::string> sens(k.sens_files.list.begin(), k.sens_files.list.end());
    if (refe.size() != sens.size())
        qor::message("LST SENS != REFE not really, though!", false);
    algo::quiet_guard quiet;
    run_bar bar;
    Pipeline.PaintMode = bconvert_detect_paint_mode(list, interactive);
    if (!known_paint_mode(Pipeline.PaintMode))
        return false;
    const int n = int(std::min(refe.size(), sens.size()));
    for (int i = -1; i < n; ++i) {
        bool read = true;
        if (i >= 0) {
            // A saved point leaves the names relative to the project's folder.
            qor::full_path(k);
            k.refe_files.wind_on_file = full_file_path(refe[std::size_t(i)], k.file);
            k.sens_files.wind_on_file = full_file_path(sens[std::size_t(i)], k.file);
            read = read_point_images(list, k);
        }
        bar.move(i + 2, n + 1);
        Pipeline.ReferenceRegionsMarked = false;
        empty_primary_markers();
        // Without its grid a point's results would be saved without their fields.
        const bool grid = load_grid();
        fresh_conversion();
        const bool converted =
            read && grid && bconvert_automatic_convert(list, interactive && i < 0);
        if (!converted && !qor::message(continue_question, true))
            return false;
        if (read && grid)
            bconvert_save_point_results(list);
    }
    return true;
}

bool open_single_point(qor::imagesList &list, bool interactive) {
    Pipeline.ReferenceRegionsMarked = false;
    Pipeline.PaintMode = bconvert_detect_paint_mode(list, interactive);
    if (!known_paint_mode(Pipeline.PaintMode))
        return false;
    empty_primary_markers();
    if (!load_grid())
        return false;
    fresh_conversion();
    make_available_kel_project(false);
    return true;
}

// The project just read: its images into the list, and its step parameters
// over the remembered ones. The reader leaves the names relative to the
// project's folder; they are made whole, so that no current folder matters.
void take_project(qor::imagesList &list) {
    qor::full_path(get_kel());
    read_kel_images(list, true);
    registry_to_project_params();
    project_params_to_registry();
}

// The test point's images the project names whose files are not there. A
// project that names an image it lacks is not converted as if it had none.
std::vector<std::string> missing_point_images() {
    const qor::kelStr &k = get_kel();
    std::vector<std::string> missing;
    for (const qor::cameraFiles *f : {&k.refe_files, &k.sens_files, &k.T_files})
        for (const std::string *file : {&f->wind_off_file, &f->wind_on_file,
                                        &f->wind_off_dark_file, &f->wind_on_dark_file})
            if (!file->empty() && !std::filesystem::is_regular_file(*file))
                missing.push_back(*file);
    return missing;
}

void close_project(qor::imagesList &list) {
    if (list.count() > 0) {
        clear_kel();
        list.clear();
    }
}

enum class list_end { finished, stopped, unknown_paint };

// Each project of the list opened, converted and saved. The paint type dialog
// is shown once, for the first single-paint project; later ones take its answer.
list_end convert_projects(qor::imagesList &list, const std::vector<std::string> &files,
                          run_bar &bar) {
    const int n = int(files.size());
    bool paint_type_asked = false;
    for (int i = 0; i < n; ++i) {
        const std::string &file = files[std::size_t(i)];
        bar.move(i + 1, n);
        close_project(list);
        change_dir(file);
        read_kel_data(file, false);
        take_project(list);
        Pipeline.PaintMode = bconvert_detect_paint_mode(list, !paint_type_asked);
        if (!known_paint_mode(Pipeline.PaintMode)) {
            if (i == 0)
                return list_end::unknown_paint;
            get_log()
                .set_level(2)
                .write("Project of the list not converted, no paint mode: ")
                .write(file);
            close_project(list);
            continue;
        }
        paint_type_asked = paint_type_asked || Pipeline.PaintMode != "double";
        Pipeline.ReferenceRegionsMarked = false;
        empty_primary_markers();
        const bool grid = load_grid();
        fresh_conversion();
        if ((!grid || !bconvert_automatic_convert(list, i == 0)) &&
            !qor::message(continue_question, true))
            return list_end::stopped;
        if (grid)
            bconvert_save_results(list);
        close_project(list);
    }
    return list_end::finished;
}

} // namespace

void bconvert_open_project(qor::imagesList &list) {
    std::string path;
    if (api_choose_kel_project(path))
        bconvert_open_project_file(list, path, true);
}

bool bconvert_open_project_file(qor::imagesList &list, const std::string &path, bool interactive) {
    if (!api_read_kel_project(path, interactive))
        return false;
    ui::wait_cursor wait;
    list.clear();
    take_project(list);
    if (const std::vector<std::string> missing = missing_point_images(); !missing.empty()) {
        std::string text = "The project cannot be converted: its image file";
        for (const std::string &file : missing)
            text += (&file == &missing.front() ? " " : ", ") + file;
        text += missing.size() > 1 ? " do not exist" : " does not exist";
        get_log().set_level(2).write(text);
        if (interactive)
            qor::message_error(text);
        close_project(list);
        return false;
    }
    if (get_kel().refe_files.list.empty())
        return open_single_point(list, interactive);
    return convert_test_points(list, interactive);
}

void bconvert_convert_list(qor::imagesList &list) {
    const std::string folder = current_dir();
    std::optional<ui::wait_cursor> wait;
    bool chosen = false;
    {
        run_bar bar;
        dlgFilesList dialog;
        dialog.add_ext("kel");
        dialog.add_ext("inf");
        chosen = dialog.do_modal() == ui::IDOK;
        if (chosen) {
            algo::quiet_guard quiet;
            wait.emplace();
            const list_end end = convert_projects(list, dialog.get_files(), bar);
            if (end == list_end::unknown_paint)
                return;
            if (end == list_end::finished)
                change_dir(folder);
        }
    }
    if (chosen)
        qor::message("List is Finished", false);
    close_project(list);
    make_available_kel_project(true);
}
