// Runs under Xvfb: "Ranged Filters" laid out, drawn and used through its FLTK
// widgets.
#include "tarnis/smoothing_dialogs.h"

#include "ui/fltk_backend.h"
#include "ui/framework.h"
#include "varnok_test/temp_folder.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Widget.H>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// FLTK gives position and size, the rect wants edges: x 10 and width 50 make right 60.
ui::rect box_of(const Fl_Widget *w) {
    return {w->x(), w->y(), w->x() + w->w(), w->y() + w->h()};
}

// Whether the PNG holds more than one colour.
bool has_two_colours(const std::string &png) {
    // On a failed load cairo still returns a surface, one in an error state, so the status is
    // checked and the surface destroyed either way. The answer is then false.
    cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
    bool two = false;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char *data = cairo_image_surface_get_data(s);
        // The first pixel is the reference. The mask drops the top byte, so a difference in alpha
        // alone is not a second colour.
        const std::uint32_t first = *reinterpret_cast<const std::uint32_t *>(data) & 0xFFFFFF;
        for (int y = 0; y < h && !two; ++y) {
            // Rows lie stride bytes apart, which may be more than 4 * w, so each row start is
            // computed in bytes.
            const auto *row = reinterpret_cast<const std::uint32_t *>(data + y * stride);
            for (int x = 0; x < w && !two; ++x)
                two = (row[x] & 0xFFFFFF) != first;
        }
    }
    cairo_surface_destroy(s);
    return two;
}

// Carries results from the timer callbacks back to the test body. The flags start at the opposite
// of what the test expects, so a callback that never ran makes it fail.
struct run {
    CRanged_Filters *d = nullptr;
    std::vector<std::string> faults; // overlaps and controls outside their box
    bool saved = false;
    bool drawn = false;
    bool iterations_active = true;
    bool threshold_active = false;
};

// Setting the value from code does not fire an Fl_Input's callback, so it is called by hand to let
// the dialog learn of the text. The id must belong to an Fl_Input, since the cast is unchecked.
void type(const CRanged_Filters &d, int id, const char *text) {
    auto *input = static_cast<Fl_Input *>(ui::fltk::widget(d, id));
    input->value(text);
    input->do_callback();
}

void after_click(void *data);

// Runs from the event loop while do_modal is blocking the test body: checks the layout, saves the
// picture, then clicks and leaves the rest to after_click.
void drive(void *data) {
    auto *r = static_cast<run *>(data);
    CRanged_Filters &d = *r->d;
    const auto &cs = d.controls();
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const Fl_Widget *a = ui::fltk::widget(d, cs[i]->id());
        if (!a) {
            r->faults.push_back(std::to_string(cs[i]->id()) + " has no widget");
            continue;
        }
        if (cs[i]->group() != 0) {
            const ui::rect g = box_of(ui::fltk::widget(d, cs[i]->group()));
            const ui::rect c = box_of(a);
            // Touching the group's edge is allowed; only crossing it counts.
            if (c.left < g.left || c.right > g.right || c.top < g.top || c.bottom > g.bottom)
                r->faults.push_back(std::to_string(cs[i]->id()) + " outside its group");
        }
        // Starting at i + 1 compares each pair once. Group boxes are left out because they enclose
        // their own controls.
        for (std::size_t j = i + 1; j < cs.size(); ++j) {
            const Fl_Widget *b = ui::fltk::widget(d, cs[j]->id());
            if (b && cs[i]->kind() != ui::control_kind::group_box &&
                cs[j]->kind() != ui::control_kind::group_box && box_of(a).intersects(box_of(b)))
                r->faults.push_back(std::to_string(cs[i]->id()) + " and " +
                                    std::to_string(cs[j]->id()));
        }
    }
    const std::string png = std::string(VARNOK_BUILD_DIR) + "/screenshots/ranged_filters.png";
    r->saved = ui::fltk::save_png(d, png);
    r->drawn = has_two_colours(png);

    ui::fltk::widget(d, 1599)->do_callback(); // "Wiener"
    Fl::add_timeout(0.2, after_click, r);     // the widgets follow the model from the loop
}

void after_click(void *data) {
    auto *r = static_cast<run *>(data);
    CRanged_Filters &d = *r->d;
    // Read before anything is typed, so the states show the effect of the click alone.
    r->iterations_active = ui::fltk::widget(d, 1604)->active();
    r->threshold_active = ui::fltk::widget(d, 1610)->active();

    type(d, 1593, "7.5");
    type(d, 1594, "-1.25");
    type(d, 1603, "5");
    type(d, 1610, "0.25");
    // Ends the dialog, which lets do_modal return in the test.
    ui::fltk::widget(d, ui::IDOK)->do_callback();
}

TEST(Tarnis_SmoothingDialogsShown, ranged_filters_with_fltk) {
    varnok_test::temp_folder home;
    // The settings folder is redirected before the dialog exists, so the user's own settings stay
    // out of the test.
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    ui::start(ui::backend_kind::fltk);
    CRanged_Filters d;
    d.m_image_min = d.m_Ranged_Filters_min_value = -3;
    d.m_image_max = d.m_Ranged_Filters_max_value = 9;
    run r;
    r.d = &d;
    // Has to be scheduled before do_modal, which does not return until the callbacks have pressed
    // OK.
    Fl::add_timeout(0.3, drive, &r);
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    // The streamed part is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.drawn);
    EXPECT_FALSE(r.iterations_active);
    EXPECT_TRUE(r.threshold_active);
    EXPECT_EQ(d.m_Ranged_Filters_kind, 1);
    // The typed numbers are exact in binary, so comparing floats for equality holds.
    EXPECT_EQ(d.m_Ranged_Filters_max_value, 7.5f);
    EXPECT_EQ(d.m_Ranged_Filters_min_value, -1.25f);
    EXPECT_EQ(d.m_Ranged_Filters_diam, 5.0f);
    EXPECT_EQ(d.m_Ranged_Filters_thr, 0.25f);
    // No text was typed for this one, as its field is inactive after the click.
    EXPECT_EQ(d.m_Ranged_Filters_iter, 1);
    ui::stop();
}

} // namespace
