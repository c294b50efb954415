// Runs under Xvfb: "Ranged Filters" laid out, drawn and used through its FLTK
// widgets.
#include "tarnis/dialogs/smoothing_dialogs.h"

#include "shown_checks.h"
#include "ui/framework.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Carries the dialog into the callbacks, which get only a void pointer, and brings their findings
// back to the test.
struct run {
    CRanged_Filters *d = nullptr;
    tarnis_test::shown_look look;
    // Both flags start as the opposite of what Wiener must give, so a callback that never ran
    // fails the test.
    bool iterations_active = true;
    bool threshold_active = false;
};

void after_click(void *data);

void drive(void *data) {
    auto *r = static_cast<run *>(data);
    CRanged_Filters &d = *r->d;
    // Taken before the click, so the look is that of the dialog as it opened.
    r->look = tarnis_test::look_at(d, "ranged_filters");

    ui::fltk::widget(d, 1599)->do_callback(); // "Wiener"
    Fl::add_timeout(0.2, after_click, r);     // the widgets follow the model from the loop
}

void after_click(void *data) {
    auto *r = static_cast<run *>(data);
    CRanged_Filters &d = *r->d;
    r->iterations_active = ui::fltk::widget(d, 1604)->active();
    r->threshold_active = ui::fltk::widget(d, 1610)->active();

    tarnis_test::type(d, 1593, "7.5");
    tarnis_test::type(d, 1594, "-1.25");
    tarnis_test::type(d, 1603, "5");
    // Typed only after the click on Wiener, which is what enables the threshold.
    tarnis_test::type(d, 1610, "0.25");
    ui::fltk::widget(d, ui::IDOK)->do_callback();
}

TEST(Tarnis_SmoothingDialogsShown, ranged_filters_with_fltk) {
    tarnis_test::shown_home shown;
    CRanged_Filters d;
    d.m_image_min = d.m_Ranged_Filters_min_value = -3;
    d.m_image_max = d.m_Ranged_Filters_max_value = 9;
    run r;
    r.d = &d;
    tarnis_test::expect_shown_ok(d, drive, r);
    EXPECT_FALSE(r.iterations_active);
    EXPECT_TRUE(r.threshold_active);
    EXPECT_EQ(d.m_Ranged_Filters_kind, 1);
    // 7.5, -1.25 and 0.25 are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(d.m_Ranged_Filters_max_value, 7.5f);
    EXPECT_EQ(d.m_Ranged_Filters_min_value, -1.25f);
    EXPECT_EQ(d.m_Ranged_Filters_diam, 5.0f);
    EXPECT_EQ(d.m_Ranged_Filters_thr, 0.25f);
    // Nothing was typed into the disabled iterations edit, so OK keeps its first value.
    EXPECT_EQ(d.m_Ranged_Filters_iter, 1);
    ui::stop();
}

} // namespace
