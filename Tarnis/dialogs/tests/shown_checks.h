#pragma once

// Checks of a dialog shown through the fltk backend (display tests): its
// widgets' places and its saved picture.
#include "ui/dialog.h"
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

namespace tarnis_test {

inline ui::rect box_of(const Fl_Widget *w) {
    return {w->x(), w->y(), w->x() + w->w(), w->y() + w->h()};
}

// Whether the PNG holds more than one colour.
inline bool has_two_colours(const std::string &png) {
    cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
    bool two = false;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char *data = cairo_image_surface_get_data(s);
        const std::uint32_t first = *reinterpret_cast<const std::uint32_t *>(data) & 0xFFFFFF;
        for (int y = 0; y < h && !two; ++y) {
            const auto *row = reinterpret_cast<const std::uint32_t *>(data + y * stride);
            for (int x = 0; x < w && !two; ++x)
                two = (row[x] & 0xFFFFFF) != first;
        }
    }
    cairo_surface_destroy(s);
    return two;
}

// Controls without a widget, outside their group box, or overlapping another
// control (group boxes aside).
inline std::vector<std::string> layout_faults(const ui::dialog &d) {
    std::vector<std::string> faults;
    const auto &cs = d.controls();
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const Fl_Widget *a = ui::fltk::widget(d, cs[i]->id());
        if (!a) {
            faults.push_back(std::to_string(cs[i]->id()) + " has no widget");
            continue;
        }
        if (cs[i]->group() != 0) {
            const ui::rect g = box_of(ui::fltk::widget(d, cs[i]->group()));
            const ui::rect c = box_of(a);
            if (c.left < g.left || c.right > g.right || c.top < g.top || c.bottom > g.bottom)
                faults.push_back(std::to_string(cs[i]->id()) + " outside its group");
        }
        for (std::size_t j = i + 1; j < cs.size(); ++j) {
            const Fl_Widget *b = ui::fltk::widget(d, cs[j]->id());
            if (b && cs[i]->kind() != ui::control_kind::group_box &&
                cs[j]->kind() != ui::control_kind::group_box && box_of(a).intersects(box_of(b)))
                faults.push_back(std::to_string(cs[i]->id()) + " and " +
                                 std::to_string(cs[j]->id()));
        }
    }
    return faults;
}

// One look at a shown dialog: its layout faults, and whether its picture was
// saved as build/screenshots/<name>.png and holds more than one colour.
struct shown_look {
    std::vector<std::string> faults;
    bool saved = false;
    bool drawn = false;
};

inline shown_look look_at(const ui::dialog &d, const std::string &name) {
    shown_look look;
    look.faults = layout_faults(d);
    const std::string png = std::string(VARNOK_BUILD_DIR) + "/screenshots/" + name + ".png";
    look.saved = ui::fltk::save_png(d, png);
    look.drawn = has_two_colours(png);
    return look;
}

// The fltk backend started with the settings in a home of their own.
struct shown_home {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    shown_home() { ui::start(ui::backend_kind::fltk); }
};

// d shown modally, drive(&r) called from the loop once it is up; the run must
// end with OK, r.look (taken by drive) clean, saved and drawn.
template <class Run> void expect_shown_ok(ui::dialog &d, void (*drive)(void *), Run &r) {
    Fl::add_timeout(0.3, drive, &r);
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_TRUE(r.look.faults.empty()) << r.look.faults.front();
    EXPECT_TRUE(r.look.saved);
    EXPECT_TRUE(r.look.drawn);
}

// What the user's typing leaves in an edit widget, and its callback.
inline void type(const ui::dialog &d, int id, const char *text) {
    auto *input = static_cast<Fl_Input *>(ui::fltk::widget(d, id));
    input->value(text);
    input->do_callback();
}

inline std::string widget_text(const ui::dialog &d, int id) {
    return static_cast<Fl_Input *>(ui::fltk::widget(d, id))->value();
}

} // namespace tarnis_test
