// Runs under Xvfb: the pages of "Manual Viewing", Chart 3D_Options, Vectors and Families
// as the fltk backend shows them, saved as pictures, their controls apart and
// the view angle's slider drawn.
#include "orvex_fixture.h"

#include "orvex/dlg_family.h"
#include "orvex/dlg_options_chart.h"
#include "orvex/dlg_rotate_zoom.h"
#include "orvex/dlg_scroll_zoom.h"
#include "orvex/dlg_vectors_field.h"
#include "orvex/dlg_view_angle.h"

#include "ui/fltk_backend.h"
#include "ui/property_sheet.h"
#include "varnok_test/png_picture.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// The test creates this folder before the application runs, because the dialogs' pictures are
// written into it while the application is still starting up.
const std::string shots = std::string(VARNOK_BUILD_DIR) + "/screenshots";

// What is kept of one dialog after its window is gone. take() fills it during start-up and the
// test body judges it after run_app() returns, so the checks need no live widgets.
struct shot {
    std::string name, png;
    bool saved = false;
    std::vector<std::string> overlaps;
    ui::rect slider; // the dispatch slider's box, when the dialog has one
};

// Right and bottom are one past the last pixel: a widget at 10,20 of size 30 x 40 gives {10, 20,
// 40, 60}.
ui::rect box_of(const Fl_Widget &w) {
    return {w.x(), w.y(), w.x() + w.w(), w.y() + w.h()};
}

// Every two shown controls whose boxes meet (group boxes hold others).
std::vector<std::string> overlaps(const ui::dialog &d) {
    std::vector<std::string> out;
    const auto &cs = d.controls();
    // Starting j at i + 1 tests a pair once and never a control against itself; four controls give
    // six pairs.
    for (size_t i = 0; i < cs.size(); ++i)
        for (size_t j = i + 1; j < cs.size(); ++j) {
            const Fl_Widget *a = ui::fltk::widget(d, cs[i]->id());
            const Fl_Widget *b = ui::fltk::widget(d, cs[j]->id());
            if (!a || !b || !a->visible() || !b->visible() ||
                cs[i]->kind() == ui::control_kind::group_box ||
                cs[j]->kind() == ui::control_kind::group_box)
                continue;
            if (box_of(*a).intersects(box_of(*b)))
                out.push_back(d.get_template().caption + ": " + std::to_string(cs[i]->id()) +
                              " and " + std::to_string(cs[j]->id()));
        }
    return out;
}

// For a sheet page, shown is the sheet that gets pictured and d the page whose controls are
// examined; for a plain dialog both are the same object. It must run while the window is still
// shown.
void take(shot &s, const ui::window &shown, const ui::dialog &d) {
    s.png = shots + "/orvex_" + s.name + ".png";
    // A picture left by an earlier run would otherwise satisfy the test's check of the file even
    // if saving failed now.
    std::remove(s.png.c_str());
    s.saved = ui::fltk::save_png(shown, s.png);
    s.overlaps = overlaps(d);
    for (const auto &c : d.controls())
        if (c->kind() == ui::control_kind::dispatch_slider)
            if (const Fl_Widget *w = ui::fltk::widget(d, c->id()); w && w->visible()) {
                // In the picture of the sheet the page lies inside it.
                const Fl_Widget *top = ui::fltk::native_window(shown);
                int x = w->x(), y = w->y();
                // FLTK gives a widget's position relative to its nearest enclosing window, so
                // plain groups add nothing and only window parents are summed. A slider at x 20 in
                // a page window at x 8 lies at x 28 in the picture. The top window is left out
                // because its own position is on the screen.
                for (Fl_Widget *p = w->parent(); p && p != top; p = p->parent())
                    if (p->as_window()) {
                        x += p->x();
                        y += p->y();
                    }
                s.slider = {x, y, x + w->w(), y + w->h()};
            }
}

// The program on the display with a grid; the dialogs shown and pictured once
// its start-up is done.
struct dialogs_app : OrvexApp {
    std::vector<shot> taken;
    bool init_instance() override {
        if (!OrvexApp::init_instance())
            return false;
        auto *view = dynamic_cast<OrvexView *>(get_doc_template()->get_view());
        auto *doc = dynamic_cast<OrvexDoc *>(get_doc_template()->get_document());
        // Start-up still succeeds here, but taken stays empty, so the test fails on its list of
        // names.
        if (!view || !doc)
            return true;
        dlgRotate_Zoom rotate(*view);
        dlgScroll_Zoom scroll(*view);
        dlgViewAngle angle(*view);
        // Declared after the pages it is given pointers to, so it is destroyed before them.
        ui::property_sheet sheet("Manual Viewing");
        for (ui::property_page *p :
             std::initializer_list<ui::property_page *>{&rotate, &scroll, &angle})
            sheet.add_page(p);
        if (sheet.create() && ui::fltk::wait_shown(sheet)) {
            const char *names[] = {"rotate_zoom", "scroll_zoom", "view_angle"};
            for (int i = 0; i < 3; ++i) {
                // The page has to be the active one and shown before its controls are measured and
                // the sheet is pictured.
                sheet.set_active_page(i);
                ui::fltk::wait_shown(*sheet.get_page(i));
                taken.push_back({names[i]});
                take(taken.back(), sheet, *sheet.get_page(i));
            }
            sheet.destroy_window();
        }
        auto shoot = [this](ui::dialog &d, const char *name) {
            // A dialog that cannot be created or shown adds no entry, which the comparison of
            // names then reveals.
            if (d.create() && ui::fltk::wait_shown(d)) {
                taken.push_back({name});
                take(taken.back(), d, d);
                d.destroy_window();
            }
        };
        shoot(chart_options(), "chart_options");
        dlgVectorsField vectors(*view, doc->master);
        shoot(vectors, "vectors");
        // The dialog is reached through a function and not built here, so its data and view are
        // set before shoot() creates its window.
        family_dialog().master = &doc->master;
        family_dialog().view = view;
        shoot(family_dialog(), "families");
        return true;
    }
};

TEST(Orvex_DialogsDisplay, pages_chart_options_and_vectors_are_laid_out_and_drawn) {
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    qor::register_plugins("*.3dio", nullptr);
    const std::string grid = home / "wing.xyz";
    orvex_test::write_grid(grid, {0, 10});
    std::filesystem::create_directories(shots);

    dialogs_app app;
    app.services.register_plugins = [](const char *, const char *) {};
    app.services.set_owner_window = [](ui::window *) {};
    app.services.program_folder = home.path() + "/";
    app.snapshot_path = shots + "/orvex_dialogs_main.png";
    varnok_test::run_app(app, "Orvex", {grid});

    std::vector<std::string> names;
    for (const shot &s : app.taken)
        names.push_back(s.name);
    // Checks completeness as well as order; the loop below sees only the dialogs that were taken.
    EXPECT_EQ(names, (std::vector<std::string>{"rotate_zoom", "scroll_zoom", "view_angle",
                                               "chart_options", "vectors", "families"}));
    for (const shot &s : app.taken) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.saved);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(s.overlaps.empty()) << s.overlaps.front();
        const varnok_test::png_picture p(s.png);
        ASSERT_TRUE(p.ok());
        std::printf("%s: %d x %d\n", s.png.c_str(), p.width(), p.height());
        if (s.name != "view_angle")
            continue;
        // The slider: track and knob in more than the face's colours, inside the picture.
        ASSERT_GT(s.slider.width(), 0);
        // Equality is allowed because right is exclusive: in a picture 300 wide, a right of 300
        // reads up to x 299.
        ASSERT_LE(s.slider.right, p.width());
        ASSERT_LE(s.slider.bottom, p.height());
        std::set<ui::colorref> colours;
        for (int y = s.slider.top; y < s.slider.bottom; ++y)
            for (int x = s.slider.left; x < s.slider.right; ++x)
                colours.insert(p.at(x, y));
        std::printf("view angle slider at %d,%d %d x %d: %zu colours\n", s.slider.left,
                    s.slider.top, s.slider.width(), s.slider.height(), colours.size());
        // At least four distinct colours are needed; a slider area left as blank face would give
        // just one.
        EXPECT_GT(colours.size(), 3u);
    }
}

} // namespace
