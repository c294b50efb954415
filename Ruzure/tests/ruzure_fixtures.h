#pragma once

// Deformation projects written by the tests: a project folder in a temporary
// folder, its ".imd" and the files its camera sections name, each written
// with the suite's own writers.
#include "api/image.h"
#include "api/marker_files.h"
#include "daxo/image_io.h"
#include "ruzure/calibration_data.h"
#include "ruzure/ruzure_api.h"
#include "varnok_test/file_size_limit.h"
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

using varnok_test::file_size_limit;

// The state as the plug-in has it at load.
inline void reset_state() {
    ruzure::deformation_project = ruzure::deformation_project_state{};
}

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

// The file each key of a camera section names, and what it holds.
enum class kind { camera, model, markers, image, calibration };
struct named_file {
    const char *key;
    const char *suffix; // after the camera name; null: one file of every camera
    kind what;
    float level = 0; // an image's level above the camera's
};
inline constexpr named_file camera_files[] = {
    {"camera_file", ".cam", kind::camera},
    {"mesh_mark_file", nullptr, kind::model},
    {"image_mark_file", "_pattern.mrk", kind::markers},
    {"calibration_map", ".imp", kind::image},
    {"calibration_mark_file", "_map.mrk", kind::markers},
    {"calibration_data_file", ".dat", kind::calibration},
    {"wind_off_map", "_off.imp", kind::image},
    {"wind_off_mark_file", "_off.mrk", kind::markers},
    {"wind_on_map", "_on.imp", kind::image, 500.0f},
    {"wind_on_mark_file", "_on.mrk", kind::markers},
};

struct project_folder {
    varnok_test::temp_folder root;
    std::string dir = root / "proj";
    std::string imd = dir + "/run7.imd";
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;

    project_folder() { fs::create_directories(dir); }

    std::string at(const std::string &name) const { return dir + "/" + name; }

    // The project file is written whole at each change.
    void set(const std::string &section, const std::string &key, const std::string &value) {
        auto &keys = sections[section];
        auto it = std::find_if(keys.begin(), keys.end(), [&](auto &k) { return k.first == key; });
        if (it == keys.end())
            keys.emplace_back(key, value);
        else
            it->second = value;
        std::string text;
        for (const auto &[name, lines] : sections) {
            text += "[" + name + "]\n";
            for (const auto &[k, v] : lines)
                text += k + "=" + v + "\n";
        }
        varnok_test::write_file(imd, text);
    }
    void text(const std::string &name, const std::string &text) const {
        varnok_test::write_file(at(name), text);
    }
    // A camera of 8 x 6 pixels, in the camera file's form.
    void camera(const std::string &name) const {
        text(name, "[head]\nversion=2.51\n[camera]\ncamera_name=" + name +
                       "\nfocus=0,016\ndx=6e-06\ndy=6e-06\nncx=8\nncy=6\nnfx=8\nnfy=6\n"
                       "cx=3,5\ncy=2,5\na2=0,0001\na4=0\n");
    }
    // n markers with x, y, z (3-D) or only x, y.
    void markers(const std::string &name, int n, bool three_d) const {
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
    void image(const std::string &name, float level) const {
        qor::image im(8, 6);
        im.data().name = "written";
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                im.data()(x, y) = level + float(x + 8 * y);
        write_image(im, at(name), "", true);
    }
    void calibration(const std::string &name) const {
        text(name, ruzure::calibration_data_text(sample_calibration()));
    }

    // Section calibration_cameraN naming the camera's files, every one written
    // but the calibration data file, which the calibration makes.
    void calibration_camera(int n, const std::string &name) {
        camera_section("calibration_camera", n, name, ruzure::calibration_keys, 100.0f * n, false);
    }
    // Section calculation_cameraN with every file written.
    void calculation_camera(int n, const std::string &name) {
        camera_section("calculation_camera", n, name, ruzure::calculation_keys, 1000.0f * n, true);
    }

  private:
    template <class Slot, std::size_t N>
    void camera_section(const std::string &stem, int n, const std::string &name,
                        const ruzure::section_key<Slot> (&keys)[N], float level, bool with_data) {
        const std::string s = stem + std::to_string(n);
        set(s, "camera_name", name);
        for (std::size_t k = 1; k < N; ++k)
            for (const named_file &f : camera_files) {
                if (std::string(f.key) != keys[k].key)
                    continue;
                const std::string file = f.suffix ? name + f.suffix : "model.mrk";
                set(s, f.key, file);
                switch (f.what) {
                case kind::camera:
                    camera(file);
                    break;
                case kind::model:
                    markers(file, 4, true);
                    break;
                case kind::markers:
                    markers(file, 4, false);
                    break;
                case kind::image:
                    image(file, level + f.level);
                    break;
                case kind::calibration:
                    if (with_data)
                        calibration(file);
                    break;
                }
            }
    }
};

} // namespace ruzure_test
