#pragma once

// Pipeline tests: the dialog ground (settings, headless script), and the
// pipeline state, the project, the process grid record and the installed field
// formats back at their load values before and after each test.
#include "tarnis/pipeline/pipeline_state.h"

#include "daxo/field_data.h"
#include "daxo/format_managers.h"
#include "dialog_fixtures.h"
#include "kel/kel_globals.h"
#include "tarnis_fixtures.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarnis_test {

// Every image name a project can have: sources, dark frames, flat fields and
// output cards.
inline const std::vector<const char *> every_name = {"wind_off_sens",
                                                     "wind_on_sens",
                                                     "wind_off_refe",
                                                     "wind_on_refe",
                                                     "wind_off_dark_sens",
                                                     "wind_on_dark_sens",
                                                     "wind_off_dark_refe",
                                                     "wind_on_dark_refe",
                                                     "flat_sens",
                                                     "flat_refe",
                                                     "Irefe_Isens",
                                                     "Pressure",
                                                     "P_Pstat",
                                                     "Cp",
                                                     "T"};

// Appends images of the names, each with `markers` markers.
inline void add_images(qor::imagesList &list, std::initializer_list<const char *> names,
                       int markers = 0) {
    int seed = list.count() + 1;
    for (const char *name : names)
        list.add(make_image(5, 4, seed++, name, markers).release(), true);
}

// A grid format for install_3dio_formats; a null function is not offered.
inline plg3dFormatInfo grid_format(const char *ext, plg3d_read_function read,
                                   plg3d_write_function write) {
    plg3dFormatInfo f;
    f.structured = f.values = true;
    f.extension = ext;
    f.description = ext;
    f.can_read = read != nullptr;
    f.read = read;
    f.can_write = write != nullptr;
    f.write = write;
    return f;
}

inline void reset_pipeline_ground() {
    tarnis::reset_pipeline_state();
    get_kel_data() = qor::kelData();
    project_available = true;
    qor::get_field_data().reset();
    qor::install_3dio_formats({});
}

class pipeline_test : public dialog_test {
  protected:
    void SetUp() override {
        dialog_test::SetUp();
        reset_pipeline_ground();
    }
    void TearDown() override {
        reset_pipeline_ground();
        dialog_test::TearDown();
    }
};

// A double-paint project "run12.kel" in `folder` whose four source images are
// named in `images`, with the Pressure card chosen: what the saving tests save.
inline std::string saving_project(const std::string &folder, const std::string &images) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(images);
    const std::string project = folder + "/run12.kel";
    std::ofstream(project) << "[head]\nversion=2.51\n";
    qor::kelStr &k = get_kel();
    k.file = project;
    k.version = "2.51";
    k.refe_files.wind_off_file = images + "/off_r.tif";
    k.refe_files.wind_on_file = images + "/on_r.tif";
    k.sens_files.wind_off_file = images + "/off_s.tif";
    k.sens_files.wind_on_file = images + "/p07_on.tif";
    tarnis::Pipeline.PaintMode = "double";
    tarnis::Pipeline.OutputCards = {0, 1, 0, 0, 0};
    return project;
}

} // namespace tarnis_test
