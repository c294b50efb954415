#pragma once

// The procedures on a project held in the state: cameras of the synthetic
// plate scene with their markers in the images list, the project file in a
// test folder, messages answered by the headless script.
#include "ruzure/ruzure_api.h"
#include "samples/deformation_scene.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ruzure_test {

using points = std::vector<std::array<double, 3>>;

inline qor::cameraFeatures scene_camera() {
    return samples::scene_camera("");
}

inline qor::markersArray geometry_of(const points &p) {
    qor::markersArray m;
    for (std::size_t i = 0; i < p.size(); ++i)
        m.add_full(p[i][0], p[i][1], p[i][2], 0, true, int(i) + 1);
    return m;
}

inline qor::markersArray image_markers_of(const camera_model &model, const points &p) {
    qor::markersArray m;
    const auto px = samples::model_pixels(model, p);
    for (std::size_t i = 0; i < px.size(); ++i)
        m.add_xy(px[i][0], px[i][1], true, int(i) + 1);
    return m;
}

inline points moved(const points &p, const std::array<double, 3> &d) {
    points q = p;
    for (auto &v : q)
        for (int c = 0; c < 3; ++c)
            v[std::size_t(c)] += d[std::size_t(c)];
    return q;
}

inline std::vector<std::string> file_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::vector<double> numbers(const std::string &line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

inline std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct procedure_test : testing::Test {
    varnok_test::temp_folder folder;
    varnok_test::ui_script script;
    qor::imagesList list;
    std::string imd = folder / "run7.imd";

    void SetUp() override {
        ruzure::deformation_project = ruzure::deformation_project_state{};
        ruzure::deformation_project.project_path = imd;
        std::ofstream(imd) << "[test]\ntest_id=T7\n";
        script->set_in_order(false);
    }
    void TearDown() override { script->set_in_order(true); }

    // An image of the list under the name with the markers.
    void add_image(const std::string &name, const qor::markersArray &markers, int nx = 6,
                   int ny = 4) {
        auto im = std::make_unique<qor::image>(nx, ny);
        im->data().name = name;
        im->markers = markers;
        list.add(im.release(), true);
    }
    std::vector<std::string> messages() { return script.messages(); }
    bool shown(const std::string &text) {
        const auto m = messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }
    // The icon of the first box with the text, -1 when none showed it.
    int icon_of(const std::string &text) {
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::message && r.text == text)
                return int(r.type & ui::MB_ICONMASK);
        return -1;
    }
};

} // namespace ruzure_test
