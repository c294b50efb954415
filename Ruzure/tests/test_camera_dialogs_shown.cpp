// Runs under Xvfb: "Calibration" with two cameras laid out in its template's
// order, drawn and saved as a picture.
#include "ruzure/camera_dialogs.h"

#include "shown_checks.h"

#include "ui/framework.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct run {
    ruzure::CCameraList *d = nullptr;
    tarnis_test::shown_look look;
    std::vector<std::string> out_of_order;
};

// Rows go down in the template's order; a control laid out beside the one
// before it starts right of it. The button row is apart.
std::vector<std::string> order_faults(const ui::dialog &d) {
    std::vector<std::string> faults;
    const auto &controls = d.get_template().controls;
    ui::rect previous{}, row{};
    bool first = true;
    for (const ui::control_template &c : controls) {
        if (c.id == ui::IDOK || c.id == ui::IDCANCEL)
            continue;
        const ui::rect box = tarnis_test::box_of(ui::fltk::widget(d, c.id));
        const bool beside = (c.styles & ui::style::beside) != 0;
        if (!first && (beside ? box.left < previous.right : box.top < row.top))
            faults.push_back(std::to_string(c.id));
        if (!beside)
            row = box;
        previous = box;
        first = false;
    }
    return faults;
}

void drive(void *data) {
    auto *r = static_cast<run *>(data);
    r->look = tarnis_test::look_at(*r->d, "camera_list");
    r->out_of_order = order_faults(*r->d);
    ui::fltk::widget(*r->d, ui::IDOK)->do_callback();
}

TEST(Ruzure_CameraDialogsShown, calibration_with_two_cameras) {
    tarnis_test::shown_home shown;
    ruzure::CCameraList d;
    d.count = 2;
    d.camera_name[0] = "left";
    d.camera_name[1] = "right";
    d.camera_file[0] = "left.cam";
    d.calibration_map[0] = "left_calibration.imp";
    d.calibration_data_file[0] = "left.dat";
    run r;
    r.d = &d;
    tarnis_test::expect_shown_ok(d, drive, r);
    EXPECT_TRUE(r.out_of_order.empty()) << r.out_of_order.front();
    ui::stop();
}

} // namespace
