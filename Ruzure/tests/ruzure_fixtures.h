#pragma once

// Deformation projects written by the tests: a project folder in a temporary
// folder, its ".imd" and the files its camera sections name, each written
// with the suite's own writers.
#include "api/image.h"
#include "api/marker_files.h"
#include "daxo/image_io.h"
#include "ruzure/calibration_data.h"
#include "ruzure/ruzure_api.h"
#include "varnok_test/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ruzure_test {

namespace fs = std::filesystem;

// The state as the plug-in has it at load.
inline void reset_state() { ruzure::deformation_project = ruzure::deformation_project_state{}; }

// A calibration result with distinct values that six significant digits keep.
inline ruzure::calibration_data sample_calibration() {
    ruzure::calibration_data d;
    for (int k = 0; k < 8; ++k) {
        d.ax[std::size_t(k)] = 0.5 + k;
        d.ay[std::size_t(k)] = -0.25 * (k + 1);
    }
    d.d0 = 1.5e-3;
    d.d1 = -2.5e-6;
    d.distort_yesno = 1;
    d.x_max_err = 0.75;
    d.x_max_point = 3;
    d.y_max_err = 0.125;
    d.y_max_point = 11;
    d.x_ever_err = 0.5;
    d.y_ever_err = 0.0625;
    return d;
}

struct project_folder {
    varnok_test::temp_folder root;
    std::string dir = root / "proj";
    std::string imd = dir + "/run7.imd";
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;

    project_folder() { fs::create_directories(dir); }

    std::string at(const std::string& name) const { return dir + "/" + name; }

    // The project file is written whole at each change.
    void set(const std::string& section, const std::string& key, const std::string& value) {
        auto& keys = sections[section];
        auto it = std::find_if(keys.begin(), keys.end(), [&](auto& k) { return k.first == key; });
        if (it == keys.end())
            keys.emplace_back(key, value);
        else
            it->second = value;
        std::string text;
        for (const auto& [name, lines] : sections) {
            text += "[" + name + "]\n";
            for (const auto& [k, v] : lines)
                text += k + "=" + v + "\n";
        }
        varnok_test::write_file(imd, text);
    }
    void text(const std::string& name, const std::string& text) const {
        varnok_test::write_file(at(name), text);
    }
    // A camera of 8 x 6 pixels, in the camera file's form.
    void camera(const std::string& name) const {
        text(name, "[head]\nversion=2.51\n[camera]\ncamera_name=" + name +
                       "\nfocus=0,016\ndx=6e-06\ndy=6e-06\nncx=8\nncy=6\nnfx=8\nnfy=6\n"
                       "cx=3,5\ncy=2,5\na2=0,0001\na4=0\n");
    }
    // n markers with x, y, z (3-D) or only x, y.
    void markers(const std::string& name, int n, bool three_d) const {
        qor::markersArray m;
        for (int k = 0; k < n; ++k) {
            if (three_d)
                m.add_full(10.0 * k, 5.0 * k, 1.0 + k, 0.0, true, k + 1);
            else
                m.add_xy(1.0 + k, 2.0 + 0.5 * k, true, k + 1);
        }
        write_markers_xml(at(name), m);
    }
    // An 8 x 6 image with a level that tells the images apart (the image
    // format plug-ins must be registered).
    void image(const std::string& name, float level) const {
        qor::image im(8, 6);
        im.data().name = "written";
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                im.data()(x, y) = level + float(x + 8 * y);
        write_image(im, at(name), "", true);
    }
    void calibration(const std::string& name) const {
        text(name, ruzure::calibration_data_text(sample_calibration()));
    }

    // Section calibration_cameraN naming the camera's files, every one written
    // but the calibration data file, which the calibration makes.
    void calibration_camera(int n, const std::string& name) {
        const std::string s = std::string("calibration_camera") + std::to_string(n);
        set(s, "camera_name", name);
        set(s, "camera_file", name + ".cam");
        set(s, "mesh_mark_file", "model.mrk");
        set(s, "image_mark_file", name + "_pattern.mrk");
        set(s, "calibration_map", name + ".imp");
        set(s, "calibration_mark_file", name + "_map.mrk");
        set(s, "calibration_data_file", name + ".dat");
        camera(name + ".cam");
        markers("model.mrk", 4, true);
        markers(name + "_pattern.mrk", 4, false);
        image(name + ".imp", 100.0f * n);
        markers(name + "_map.mrk", 4, false);
    }
    // Section calculation_cameraN with every file written.
    void calculation_camera(int n, const std::string& name) {
        const std::string s = std::string("calculation_camera") + std::to_string(n);
        set(s, "camera_name", name);
        set(s, "camera_file", name + ".cam");
        set(s, "mesh_mark_file", "model.mrk");
        set(s, "image_mark_file", name + "_pattern.mrk");
        set(s, "wind_off_map", name + "_off.imp");
        set(s, "wind_off_mark_file", name + "_off.mrk");
        set(s, "wind_on_map", name + "_on.imp");
        set(s, "wind_on_mark_file", name + "_on.mrk");
        set(s, "calibration_data_file", name + ".dat");
        camera(name + ".cam");
        markers("model.mrk", 4, true);
        markers(name + "_pattern.mrk", 4, false);
        image(name + "_off.imp", 1000.0f * n);
        markers(name + "_off.mrk", 4, false);
        image(name + "_on.imp", 1000.0f * n + 500.0f);
        markers(name + "_on.mrk", 4, false);
        calibration(name + ".dat");
    }
};

} // namespace ruzure_test
