// Runs under Xvfb: "Image Alignment" in real widgets, its OK waiting for a
// method until the real "Micro Alignment" box is clicked.
#include "tarnis/dialogs/alignment_dialog.h"

#include "shown_checks.h"

#include "ui/framework.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <gtest/gtest.h>

#include <string>

namespace {

struct run {
    CAlignment *d = nullptr;
    tarnis_test::shown_look look;
    bool ok_active_at_opening = true;
    bool ok_active_after_click = false;
    std::string law_label;
};

void after_click(void *data);

void drive(void *data) {
    auto *r = static_cast<run *>(data);
    CAlignment &d = *r->d;
    r->look = tarnis_test::look_at(d, "alignment");
    r->ok_active_at_opening = ui::fltk::widget(d, ui::IDOK)->active();
    r->law_label = ui::fltk::widget(d, 1453)->label();
    auto *micro = static_cast<Fl_Button *>(ui::fltk::widget(d, 1746));
    micro->value(1); // what the user's click does to the box, then its callback
    micro->do_callback();
    Fl::add_timeout(0.2, after_click, r); // the widgets follow the model from the loop
}

void after_click(void *data) {
    auto *r = static_cast<run *>(data);
    Fl_Widget *ok = ui::fltk::widget(*r->d, ui::IDOK);
    r->ok_active_after_click = ok->active();
    ok->do_callback();
}

TEST(Tarnis_AlignmentDialogShown, alignment_with_fltk) {
    tarnis_test::shown_home shown;
    CAlignment d;
    d.put_in_switches();
    run r;
    r.d = &d;
    tarnis_test::expect_shown_ok(d, drive, r);
    EXPECT_FALSE(r.ok_active_at_opening);
    EXPECT_TRUE(r.ok_active_after_click);
    EXPECT_EQ(r.law_label, "Move && Rotate"); // a button draws it with one ampersand
    EXPECT_EQ(d.m_micro, 1);
    ui::stop();
}

} // namespace
