#pragma once
// Dialogs of the processing library under test: an empty settings store of the
// test's own, the headless script and a project that names every file.
#include "daxo/settings.h"
#include "kel/kel_globals.h"
#include "ui/dialog.h"
#include "ui/types.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/settings_lines.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace qor_test {

// A project naming every image, dark frame, flat field and camera file.
inline void full_project() {
    qor::kelStr &kel = get_kel();
    kel.reset();
    for (qor::cameraFiles *files : {&kel.refe_files, &kel.sens_files, &kel.T_files}) {
        files->camera_file = "camera.cam";
        files->wind_off_file = "off.tif";
        files->wind_on_file = "on.tif";
        files->wind_off_dark_file = "off_dark.tif";
        files->wind_on_dark_file = "on_dark.tif";
    }
    kel.image_mark_file = "image.mrk";
    for (qor::cameraFeatures *camera : {&get_refe_cam(), &get_sens_cam(), &get_T_cam()}) {
        camera->clear();
        camera->flat_file = "flat.tif";
    }
}

class dialog_test : public testing::Test {
  protected:
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    void SetUp() override { full_project(); }

    std::string settings_text() const {
        const std::string path = home / "settings.ini";
        return std::filesystem::exists(path) ? varnok_test::read_file(path) : std::string();
    }
    bool nothing_stored() const { return settings_text().empty(); }
    // The section's "key=value" lines, in the order the settings file holds them.
    std::vector<std::string> stored_lines(const std::string &section) const {
        return varnok_test::section_lines(settings_text(), section);
    }
    std::vector<std::string> messages() { return script.messages(); }
};

} // namespace qor_test
