#pragma once

// The plug-in's tests: a clean project, settings of the test's own, the
// headless script, IMP images through the format plug-in of the program folder,
// a made-up grid format, and the plug-in grid emptied around each test.
#include "kel2d/plugin_grid.h"

#include "daxo/field_io.h"
#include "daxo/plug2dapi.h"
#include "project_fixture.h"
#include "project_images_fixture.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <string>

namespace kel2d_test {

class project_test : public project_fixture::project_test {
  protected:
    static void SetUpTestSuite() { project_images_fixture::load_imp_plugin(); }
    void SetUp() override {
        project_fixture::project_test::SetUp();
        project_images_fixture::install_grid_format();
        varnok_test::write_file(dir / "mesh.tgrid", "");
        kel2d::plugin_grid().reset();
    }
    void TearDown() override {
        kel2d::plugin_grid().reset();
        qor::install_3dio_formats({});
        project_fixture::project_test::TearDown();
    }
    // Two blocks of the made-up format.
    void read_grid(qor::field_data<double> &data) { read_field(data, dir / "mesh.tgrid"); }

    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;
};

// The command of the loaded record with the group and item text; 0 when none.
inline int command_of(const std::string &group, const std::string &name) {
    for (const auto &[id, record] : qor::get_2dare()->commands)
        if (record.group == group && record.name == name)
            return id;
    return 0;
}

} // namespace kel2d_test
