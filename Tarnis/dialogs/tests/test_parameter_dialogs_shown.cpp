// Runs under Xvfb: "Digital Dynamic Development Process" and "Border
// Management Blur" laid out and drawn in real widgets, and the real
// "Filtering" check box switching its diameter off.
#include "tarnis/dialogs/adaptive_filter_dialogs.h"
#include "tarnis/dialogs/enhancement_dialogs.h"

#include "shown_checks.h"
#include "ui/framework.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <gtest/gtest.h>

namespace {

struct run {
    ui::dialog *d = nullptr;
    const char *name = "";
    tarnis_test::shown_look look{};
    bool diameter_active = true;
};

void after_filtering(void *data) {
    auto *r = static_cast<run *>(data);
    r->diameter_active = ui::fltk::widget(*r->d, 2014)->active();
    ui::fltk::widget(*r->d, ui::IDOK)->do_callback();
}

void drive_ddp(void *data) {
    auto *r = static_cast<run *>(data);
    r->look = tarnis_test::look_at(*r->d, r->name);
    auto *filtering = static_cast<Fl_Button *>(ui::fltk::widget(*r->d, 2013));
    filtering->value(0); // what the user's click does to the box, then its callback
    filtering->do_callback();
    Fl::add_timeout(0.2, after_filtering, r); // the widgets follow the model from the loop
}

void drive_over(void *data) {
    auto *r = static_cast<run *>(data);
    r->look = tarnis_test::look_at(*r->d, r->name);
    ui::fltk::widget(*r->d, ui::IDOK)->do_callback();
}

TEST(Tarnis_ParameterDialogsShown, development_and_border_blur_with_fltk) {
    tarnis_test::shown_home shown;
    CDDP ddp;
    run ddp_run{&ddp, "dynamic_development"};
    tarnis_test::expect_shown_ok(ddp, drive_ddp, ddp_run);
    EXPECT_FALSE(ddp_run.diameter_active);
    EXPECT_EQ(ddp.m_ifilter, 0);

    COver over;
    run over_run{&over, "border_management_blur"};
    tarnis_test::expect_shown_ok(over, drive_over, over_run);
    ui::stop();
}

} // namespace
