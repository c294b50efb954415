// Runs under Xvfb: "Image ReSize" laid out, drawn and typed into through its
// FLTK widgets.
#include "tarnis/dialogs/geometry_dialogs.h"

#include "shown_checks.h"
#include "ui/framework.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a modal resize dialog from inside its own event loop. The test hands drive and a run to
// expect_shown_ok; drive types into the dialog and arms a timer, and after_typing then reads four
// widgets and presses OK. The run carries the dialog pointer in and the texts out, so the test can
// compare them once expect_shown_ok has returned.
struct run {
    CIRes *d = nullptr;
    tarnis_test::shown_look look;
    std::vector<std::string> after_typing; // widgets 2045, 2049, 2042, 2047
};

void after_typing(void *data);

void drive(void *data) {
    auto *r = static_cast<run *>(data);
    CIRes &d = *r->d;
    r->look = tarnis_test::look_at(d, "image_resize");

    tarnis_test::type(d, 2045, "5");
    tarnis_test::type(d, 2045, "50");
    Fl::add_timeout(0.2, after_typing, r); // the widgets follow the model from the loop
}

void after_typing(void *data) {
    auto *r = static_cast<run *>(data);
    CIRes &d = *r->d;
    for (int id : {2045, 2049, 2042, 2047})
        r->after_typing.push_back(tarnis_test::widget_text(d, id));
    ui::fltk::widget(d, ui::IDOK)->do_callback();
}

TEST(Tarnis_GeometryDialogsShown, image_resize_with_fltk) {
    tarnis_test::shown_home shown;
    CIRes d;
    d.nx = 101;
    d.ny = 51;
    run r;
    r.d = &d;
    tarnis_test::expect_shown_ok(d, drive, r);
    // Half of 101 by 51 is 50.5 by 25.5, and both halves are expected to round up, to 51 and 26.
    EXPECT_EQ(r.after_typing, (std::vector<std::string>{"50", "50", "51", "26"}));
    EXPECT_EQ(d.m_x_pixels, 51);
    EXPECT_EQ(d.m_y_pixels, 26);
    ui::stop();
}

} // namespace
