// Saving a conversion's results next to the project and naming every file
// written in the project record.
#include "tarnis/pipeline/save_results.h"

#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/project_grid.h"
#include "tarnis/pipeline/step_parameters.h"

#include "algorithms/core/mask_arithmetic.h"
#include "api/generic_error.h"
#include "api/marker_files.h"
#include "api/path_utils.h"
#include "api/rename_batch.h"
#include "daxo/image_io.h"
#include "daxo/messages.h"
#include "kel/kel_globals.h"
#include "kel/project_file.h"
#include "ui/cursor.h"

#include <array>
#include <string>

using namespace tarnis;

namespace {

// The project strings of an image: its file, markers file (none for the
// temperature camera's images) and ROI file.
struct image_strings {
    std::string *file;
    std::string *mark;
    std::string *roi;
};

image_strings camera_strings(qor::cameraFiles &f, bool wind_on, bool with_marks) {
    if (wind_on)
        return {&f.wind_on_file, with_marks ? &f.wind_on_mark_file : nullptr, &f.wind_on_ROI_file};
    return {&f.wind_off_file, with_marks ? &f.wind_off_mark_file : nullptr, &f.wind_off_ROI_file};
}

image_strings strings_of(qor::kelStr &k, const std::string &name) {
    if (name == wind_off_refe)
        return camera_strings(k.refe_files, false, true);
    if (name == wind_on_refe)
        return camera_strings(k.refe_files, true, true);
    if (name == wind_off_sens)
        return camera_strings(k.sens_files, false, true);
    if (name == wind_on_sens)
        return camera_strings(k.sens_files, true, true);
    if (name == "wind_off_T")
        return camera_strings(k.T_files, false, false);
    if (name == "wind_on_T")
        return camera_strings(k.T_files, true, false);
    if (name == "Irefe_Isens")
        return {&k.Irefe_Isens_file, &k.Irefe_Isens_mark_file, &k.Irefe_Isens_ROI_file};
    if (name == "Pressure")
        return {&k.Pressure_file, &k.Pressure_mark_file, &k.Pressure_ROI_file};
    if (name == "P_Pstat")
        return {&k.P_Pstat_file, &k.P_Pstat_mark_file, &k.P_Pstat_ROI_file};
    if (name == "Cp")
        return {&k.Cp_file, &k.Cp_mark_file, &k.Cp_ROI_file};
    return {&k.T_file, &k.T_mark_file, &k.T_ROI_file};
}

// Every name of the record relative to the project's folder. A name held
// relative already belongs to that folder: it is made whole first, so that the
// current folder never changes what it names.
void names_relative_to_project(qor::kelStr &k) {
    qor::full_path(k);
    qor::alt_path(k);
}

// In the order of PrimaryMarkers.
constexpr std::array<const char *, 4> source_names = {wind_off_refe, wind_on_refe, wind_off_sens,
                                                      wind_on_sens};

// The card flags of OutputCards by name.
constexpr int card_ii = 0, card_p = 1, card_pp = 2, card_cp = 3, card_t = 4;

struct result_saver {
    qor::imagesList &list;
    qor::kelStr &k = get_kel();
    std::string dir, base; // of the file the results are named after
    std::string project;   // the project file, absolute

    result_saver(qor::imagesList &l, bool point) : list(l) {
        project = full_file_path(k.file);
        const std::string naming =
            point ? full_file_path(k.sens_files.wind_on_file, project) : project;
        dir = file_dir(naming);
        base = file_name(naming);
    }

    // A name the record holds relative belongs to the project's folder,
    // whatever folder is current.
    std::string on_disk(const std::string &name) const { return full_file_path(name, project); }

    void write_markers(const std::string &name, const qor::markersArray &markers) const {
        write_markers_xml(on_disk(name), markers);
    }

    void source_markers() {
        for (std::size_t i = 0; i < source_names.size(); ++i) {
            const qor::image *im = project_image(list, source_names[i]);
            const qor::markersArray &primary = Pipeline.PrimaryMarkers[i];
            if (!im || im->markers.size() == 0 || primary.size() == 0)
                continue;
            image_strings s = strings_of(k, source_names[i]);
            if (s.mark->empty())
                *s.mark = dir + file_name(*s.file) + ".mrk";
            write_markers(*s.mark, primary);
        }
    }

    void card_markers() {
        for (const char *card : {"Pressure", "P_Pstat", "Cp", "T", "Irefe_Isens"}) {
            const qor::image *im = project_image(list, card);
            if (!im || im->markers.size() == 0)
                continue;
            image_strings s = strings_of(k, card);
            if (s.mark->empty())
                *s.mark = dir + base + "_" + card + ".mrk";
            write_markers(*s.mark, im->markers);
        }
    }

    static void choose_default_card() {
        std::array<int, 5> &cards = Pipeline.OutputCards;
        if (Pipeline.PaintMode == "Tsingle") {
            if (!cards[card_ii] && !cards[card_t])
                cards[card_t] = 1;
        } else if (!cards[card_ii] && !cards[card_p] && !cards[card_pp] && !cards[card_cp]) {
            cards[card_cp] = 1;
        }
    }

    void cards() {
        for (std::size_t c = 0; c < output_card_names.size(); ++c) {
            const char *card = output_card_names[c];
            qor::image *im = project_image(list, card);
            if (!Pipeline.OutputCards[c] || !im)
                continue;
            const std::string path = dir + base + "_" + card + ".imp";
            im->info.name = path;
            write_image(*im, path, "", false);
            *strings_of(k, card).file = path;
        }
    }

    // Named after the image's file in that file's folder; an image without a
    // file (a card this run did not write) after the results' base name.
    std::string default_roi_name(const std::string &name, const std::string &file) const {
        if (file.empty())
            return dir + base + "_" + name + "_ROI.imp";
        const std::string path = on_disk(file);
        return file_dir(path) + file_name(path) + "_ROI.imp";
    }

    void roi_masks() {
        for (const char *name :
             {wind_off_refe, wind_off_sens, wind_on_refe, wind_on_sens, "wind_off_T", "wind_on_T",
              "Pressure", "P_Pstat", "Cp", "Irefe_Isens", "T"}) {
            qor::image *im = project_image(list, name);
            if (!im)
                continue;
            const bool_store &roi = im->roi_mask();
            image_strings s = strings_of(k, name);
            if (!mask_any_clear(roi)) {
                s.roi->clear();
                continue;
            }
            if (s.roi->empty())
                *s.roi = default_roi_name(name, *s.file);
            write_array(on_disk(*s.roi), roi);
        }
    }

    // Every file is written and flushed first and all are renamed at the end,
    // the project file, which names the set, last: a save that fails on the
    // way replaces nothing.
    void save(bool point) {
        rename_batch batch;
        names_relative_to_project(k);
        if (point) {
            card_markers();
        } else {
            bool overwrite = true;
            for (const char *name : source_names)
                if (!strings_of(k, name).mark->empty()) {
                    overwrite = qor::message("Overwrite markers?", true);
                    break;
                }
            if (overwrite) {
                source_markers();
                card_markers();
            }
        }
        choose_default_card();
        cards();
        roi_masks();
        // The project file is written once, below, with relative names.
        write_project_grid();
        names_relative_to_project(k);
        registry_to_project_file();
        if (!batch.commit())
            qor::raise<qor::FileError>("save_results", 206,
                                       qor::keep_text("File error! (" + batch.failed() + ")"));
    }
};

} // namespace

void bconvert_save_results(qor::imagesList &list) {
    ui::wait_cursor wait;
    result_saver(list, false).save(false);
}

void bconvert_save_point_results(qor::imagesList &list) {
    ui::wait_cursor wait;
    result_saver(list, true).save(true);
}
