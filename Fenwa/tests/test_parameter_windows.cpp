// The two parameter windows built and used unshown: their widgets, filling,
// accepting, "Defaults" and the file choosers of their "..." buttons.
#include "fenwa/parameter_windows.h"

#include "fenwa_fixtures.h"
#include "window_checks.h"

#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using fenwa::fenwa_massive_window;
using fenwa::fenwa_params;
using fenwa::fenwa_window;
using fenwa_test::items;
using fenwa_test::press;
using strings = std::vector<std::string>;

struct widget_row {
    const char *kind;
    const char *label;
    int x, y, w, h;
    const char *tooltip;
};

void expect_widgets(Fl_Window &win, const std::vector<widget_row> &rows) {
    ASSERT_EQ(win.children(), int(rows.size()));
    for (int i = 0; i < win.children(); ++i) {
        const widget_row &r = rows[std::size_t(i)];
        SCOPED_TRACE(::testing::Message() << "widget " << i << " " << r.label);
        Fl_Widget *w = win.child(i); // the tab order is the creation order
        EXPECT_EQ(fenwa_test::kind_of(w), r.kind);
        EXPECT_STREQ(w->label(), r.label);
        EXPECT_EQ(w->x(), r.x);
        EXPECT_EQ(w->y(), r.y);
        EXPECT_EQ(w->w(), r.w);
        EXPECT_EQ(w->h(), r.h);
        EXPECT_STREQ(w->tooltip() ? w->tooltip() : "", r.tooltip ? r.tooltip : "");
        EXPECT_EQ(w->labelsize(), 12);
        if (auto *c = dynamic_cast<Fl_Choice *>(w)) {
            EXPECT_EQ(c->down_box(), FL_BORDER_BOX);
            EXPECT_EQ(c->textsize(), 12);
            EXPECT_EQ(c->align() & FL_ALIGN_POSITION_MASK, FL_ALIGN_LEFT);
        } else if (auto *b = dynamic_cast<Fl_Check_Button *>(w)) {
            EXPECT_EQ(b->down_box(), FL_DOWN_BOX);
            EXPECT_EQ(b->align() & FL_ALIGN_POSITION_MASK, FL_ALIGN_LEFT);
        } else if (auto *in = dynamic_cast<Fl_Input *>(w)) {
            EXPECT_EQ(in->textsize(), 12);
            EXPECT_EQ(in->align() & FL_ALIGN_POSITION_MASK, FL_ALIGN_LEFT);
        } else if (auto *v = dynamic_cast<Fl_Value_Input *>(w)) {
            EXPECT_EQ(v->textsize(), 12);
            EXPECT_EQ(v->align() & FL_ALIGN_POSITION_MASK, FL_ALIGN_LEFT);
        }
    }
}

void expect_window(const Fl_Window &win, int w, int h, const void *record) {
    EXPECT_EQ(win.w(), w);
    EXPECT_EQ(win.h(), h);
    EXPECT_STREQ(win.label(), "Fenwa");
    EXPECT_EQ(win.labelsize(), 12);
    EXPECT_TRUE(win.modal());
    EXPECT_EQ(win.user_data(), record);
    EXPECT_FALSE(win.visible());
    EXPECT_NE(dynamic_cast<const Fl_Double_Window *>(&win), nullptr);
}

TEST(Fenwa_MakeFenwaWindow, builds_the_two_image_window) {
    fenwa_window w;
    auto win = fenwa::make_fenwa_window(w);
    expect_window(*win, 408, 331, &w);
    EXPECT_EQ(w.window, win.get());
    expect_widgets(*win, {
                             {"choice", "Reference Image:", 114, 3, 285, 25, nullptr},
                             {"choice", "Distorted Image:", 114, 28, 285, 25, nullptr},
                             {"choice", "Background:", 114, 53, 285, 25, nullptr},
                             {"choice", "Flat Field:", 114, 78, 285, 25, nullptr},
                             {"integer input", "Cell size:", 114, 103, 60, 25, nullptr},
                             {"integer input", "Step size:", 114, 128, 60, 25, nullptr},
                             {"integer input", "Iterations:", 114, 153, 60, 25, nullptr},
                             {"value input", "Background Level:", 114, 178, 60, 25, nullptr},
                             {"text input", "Displacement map:", 114, 203, 251, 25, nullptr},
                             {"button", "...", 368, 202, 25, 25, "Select Displacement File"},
                             {"choice", "Type:", 114, 228, 280, 25, nullptr},
                             {"check button", "Phase convolve", 114, 255, 25, 25,
                              "Use Phase correlation instead of Cross-Correlation"},
                             {"check button", "High pass filter", 114, 276, 25, 25,
                              "Filter out low frequencies in alignment"},
                             {"check button", "Calculate ratio", 225, 255, 25, 25,
                              "Devide reference Image by aligned image?"},
                             {"check button", "Optical Flow", 225, 276, 25, 25,
                              "Use optical flow algorithm for subpixel alignment"},
                             {"check button", "Symmetric", 330, 255, 25, 25, "Symmetric Fenwa"},
                             {"return button", "Ok", 76, 300, 60, 25, nullptr},
                             {"button", "Defaults", 186, 300, 65, 25, nullptr},
                             {"button", "Cancel", 301, 300, 55, 25, nullptr},
                         });
    EXPECT_EQ(items(w.type), (strings{"Multiscale", "Pyramid"}));
    // The record's pointers are the window's widgets.
    EXPECT_EQ(w.reference, win->child(0));
    EXPECT_EQ(w.symmetric, win->child(15));
    EXPECT_EQ(w.displacement_button, win->child(9));
}

TEST(Fenwa_MakeFenwaMassiveWindow, builds_the_list_window) {
    fenwa_massive_window w;
    auto win = fenwa::make_fenwa_massive_window(w);
    expect_window(*win, 357, 325, &w);
    expect_widgets(*win, {
                             {"choice", "Background:", 116, 55, 240, 25, nullptr},
                             {"choice", "Flat Field:", 116, 80, 240, 25, nullptr},
                             {"integer input", "Cell size:", 116, 105, 60, 25, nullptr},
                             {"integer input", "Step size:", 116, 130, 60, 25, nullptr},
                             {"integer input", "Iterations:", 116, 155, 60, 25, nullptr},
                             {"value input", "Background Level:", 116, 180, 60, 25, nullptr},
                             {"text input", "Displacement map:", 116, 205, 214, 25, nullptr},
                             {"check button", "Phase convolve", 190, 230, 25, 25, nullptr},
                             {"check button", "High pass filter", 190, 251, 25, 25, nullptr},
                             {"check button", "Calculate ratio", 190, 270, 25, 25, nullptr},
                             {"return button", "Ok", 10, 295, 60, 25, nullptr},
                             {"button", "Defaults", 150, 295, 65, 25, nullptr},
                             {"button", "Cancel", 295, 295, 55, 25, nullptr},
                             {"text input", "File List:", 116, 5, 210, 25, nullptr},
                             {"text input", "Output File:", 116, 30, 210, 25, nullptr},
                             {"button", "...", 330, 5, 25, 25, nullptr},
                             {"button", "...", 330, 30, 25, 25, nullptr},
                             {"button", "...", 330, 205, 25, 25, nullptr},
                         });
    EXPECT_EQ(w.file_list, win->child(13));
    EXPECT_EQ(w.output_file, win->child(14));
}

// A record on a list, as the operation hands it to its window.
struct Fenwa_Windows : testing::Test {
    qor::imagesList list{false};
    fenwa_params p;

    void SetUp() override {
        fenwa::init_fenwa_params(p);
        p.images = &list;
    }
    void add(const char *name, const std::string &file) {
        list.add(fenwa_test::make_image(name, file).release(), false);
    }
};

TEST_F(Fenwa_Windows, filling_preselects_by_name_and_labels_name_and_file) {
    add("a_off_sens", "/runs/wind_off.spe");
    add("b_on_sens", "C:\\runs\\run7.spe");
    add("c_dark", "/runs/dark1.spe");
    add("d_dark", "/runs/dark2.spe");
    p.displacementFile = "given.dat";
    fenwa_window w;
    w.params = &p;
    auto win = fenwa::make_fenwa_window(w);
    w.fill();

    const strings labels{"a_off_sens (wind_off)", "b_on_sens (run7)", "c_dark (dark1)",
                         "d_dark (dark2)"};
    strings with_none = labels;
    with_none.push_back("----");
    EXPECT_EQ(items(w.reference), labels);
    EXPECT_EQ(items(w.distorted), labels);
    EXPECT_EQ(items(w.background), with_none);
    EXPECT_EQ(items(w.flat), with_none);
    EXPECT_EQ(w.reference->value(), 0);
    EXPECT_EQ(w.distorted->value(), 1);
    EXPECT_EQ(w.background->value(), 3); // the last "dark"
    EXPECT_EQ(w.flat->value(), -1);
    EXPECT_STREQ(w.displacement_map->value(), "run7_f_disp.dat");

    EXPECT_STREQ(w.cell_size->value(), "16");
    EXPECT_STREQ(w.step_size->value(), "8");
    EXPECT_STREQ(w.iterations->value(), "1");
    EXPECT_EQ(w.background_level->value(), 0.0);
    EXPECT_EQ(w.type->value(), 1);
    for (Fl_Check_Button *b :
         {w.phase_convolve, w.high_pass, w.calculate_ratio, w.optical_flow, w.symmetric})
        EXPECT_EQ(b->value(), 1) << b->label();

    w.accept();
    EXPECT_EQ(p.reference, list.at(0));
    EXPECT_EQ(p.distorted, list.at(1));
    EXPECT_EQ(p.background, list.at(3));
    EXPECT_EQ(p.flat, nullptr);
    EXPECT_EQ(p.displacementFile, "run7_f_disp.dat");
}

// Labels are shown as they are: no menu syntax, and equal labels stay apart.
TEST_F(Fenwa_Windows, labels_with_menu_characters_and_twins_keep_their_places) {
    add("_raw/1&2", "/runs/a_b.spe");
    add("twin", "/runs/t.spe");
    add("twin", "/other/t.imp");
    fenwa_window w;
    w.params = &p;
    auto win = fenwa::make_fenwa_window(w);
    w.fill();
    EXPECT_EQ(items(w.reference), (strings{"_raw/1&2 (a_b)", "twin (t)", "twin (t)"}));
    w.distorted->value(2);
    w.accept();
    EXPECT_EQ(p.distorted, list.at(2));
}

TEST_F(Fenwa_Windows, an_empty_list_offers_only_no_image_and_accepts_null_images) {
    fenwa_window w;
    w.params = &p;
    auto win = fenwa::make_fenwa_window(w);
    w.fill();
    EXPECT_TRUE(items(w.reference).empty());
    EXPECT_TRUE(items(w.distorted).empty());
    EXPECT_EQ(items(w.background), strings{"----"});
    EXPECT_EQ(items(w.flat), strings{"----"});
    w.background->value(0);
    qor::image stale; // left by an earlier run
    p.reference = p.distorted = p.background = p.flat = &stale;
    w.accept();
    EXPECT_EQ(p.reference, nullptr);
    EXPECT_EQ(p.distorted, nullptr);
    EXPECT_EQ(p.background, nullptr);
    EXPECT_EQ(p.flat, nullptr);
}

TEST_F(Fenwa_Windows, accepting_reads_the_texts_as_atoi_does) {
    add("a", "/a.spe");
    fenwa_window w;
    w.params = &p;
    auto win = fenwa::make_fenwa_window(w);
    w.fill();
    w.cell_size->value("12abc");
    w.step_size->value("x");
    w.iterations->value("");
    w.background_level->value(2.25);
    w.type->value(-1);
    w.high_pass->value(0);
    w.symmetric->value(0);
    w.displacement_map->value("out/field.dat");
    w.flat->value(1); // "----"
    w.accept();
    EXPECT_EQ(p.cellSize, 12);
    EXPECT_EQ(p.stepSize, 0);
    EXPECT_EQ(p.iterations, 0);
    EXPECT_EQ(p.backgroundLevel, 2.25f);
    EXPECT_EQ(p.type, -1);
    EXPECT_FALSE(p.highPass);
    EXPECT_FALSE(p.symmetric);
    EXPECT_TRUE(p.opticalFlow);
    EXPECT_EQ(p.displacementFile, "out/field.dat");
    EXPECT_EQ(p.flat, nullptr);
    EXPECT_EQ(p.reference, nullptr); // nothing chosen
}

TEST_F(Fenwa_Windows, the_list_window_accepts_its_file_texts_and_the_pyramid) {
    add("e_dark", "/e.spe");
    add("f_flat", "/f.spe");
    p.type = 0;
    p.fileList = "kept.lst";
    fenwa_massive_window w;
    w.params = &p;
    auto win = fenwa::make_fenwa_massive_window(w);
    w.fill();
    EXPECT_EQ(w.background->value(), 0);
    EXPECT_EQ(w.flat->value(), 1);
    EXPECT_STREQ(w.file_list->value(), ""); // not filled from the record
    w.file_list->value("runs.lst");
    w.output_file->value("mean.spe");
    w.cell_size->value("32");
    w.accept();
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.fileList, "runs.lst");
    EXPECT_EQ(p.outputFile, "mean.spe");
    EXPECT_EQ(p.cellSize, 32);
    EXPECT_EQ(p.background, list.at(0));
    EXPECT_EQ(p.flat, list.at(1));
}

// "Defaults" puts back what the record holds, which after an acceptance is no
// longer the built-in default; the record itself does not change.
TEST_F(Fenwa_Windows, defaults_restores_the_records_values) {
    add("a_off_sens", "/a.spe");
    p.cellSize = 32;
    p.opticalFlow = false;
    p.type = 0;
    fenwa_window w;
    w.params = &p;
    auto win = fenwa::make_fenwa_window(w);
    w.fill();
    w.cell_size->value("64");
    w.optical_flow->value(1);
    w.type->value(1);
    w.reference->value(-1);
    press(*win, "Defaults");
    EXPECT_STREQ(w.cell_size->value(), "32");
    EXPECT_EQ(w.optical_flow->value(), 0);
    EXPECT_EQ(w.type->value(), 0);
    EXPECT_EQ(w.reference->value(), 0);
    EXPECT_EQ(items(w.reference).size(), 1u); // rebuilt, not appended
    EXPECT_EQ(p.cellSize, 32);
    EXPECT_FALSE(w.ok);
}

TEST_F(Fenwa_Windows, ok_accepts_cancel_and_the_close_box_do_not) {
    enum class leave { ok, cancel, close };
    for (leave how : {leave::ok, leave::cancel, leave::close}) {
        SCOPED_TRACE(int(how));
        fenwa::init_fenwa_params(p);
        p.images = &list;
        fenwa_massive_window w;
        w.params = &p;
        auto win = fenwa::make_fenwa_massive_window(w);
        w.fill();
        win->set_visible();
        w.cell_size->value("128");
        if (how == leave::ok)
            press(*win, "Ok");
        else if (how == leave::cancel)
            press(*win, "Cancel");
        else
            win->do_callback();
        EXPECT_FALSE(win->visible());
        EXPECT_EQ(w.ok, how == leave::ok);
        EXPECT_EQ(p.cellSize, how == leave::ok ? 128 : 16);
    }
}

TEST(Fenwa_ParameterWindow, without_a_record_filling_and_accepting_do_nothing) {
    fenwa_window w;
    auto win = fenwa::make_fenwa_window(w);
    w.cell_size->value("5");
    w.fill();
    w.accept();
    EXPECT_STREQ(w.cell_size->value(), "5");
    fenwa_massive_window m;
    auto list_win = fenwa::make_fenwa_massive_window(m);
    m.fill();
    m.accept();
    EXPECT_TRUE(items(m.background).empty());
}

// Each "..." runs its file dialog; a chosen path replaces the text, a
// cancelled dialog leaves it.
TEST(Fenwa_ParameterWindow, the_choosers_fill_their_inputs) {
    varnok_test::ui_script script;
    varnok_test::temp_folder dir;
    const std::string lst = dir / "runs.lst";
    std::ofstream(lst) << "a.spe\n";
    fenwa_params p;
    fenwa_window two;
    two.params = &p;
    auto two_win = fenwa::make_fenwa_window(two);
    fenwa_massive_window many;
    many.params = &p;
    auto many_win = fenwa::make_fenwa_massive_window(many);

    struct chooser_case {
        Fl_Window *win;
        int n; // which "..."
        Fl_Input *target;
        std::string chosen;
        const char *title;
        const char *filter;
        const char *pattern;
    };
    const chooser_case cases[] = {
        {two_win.get(), 1, two.displacement_map, dir / "out.dat", "Save As",
         "Displacement File Files (*.dat)", "*.dat"},
        {many_win.get(), 1, many.file_list, lst, "Open", "File listing Files (*.lst)", "*.lst"},
        {many_win.get(), 2, many.output_file, dir / "mean.spe", "Save As",
         "QOR Images Files (*.spe)", "*.spe"},
        {many_win.get(), 3, many.displacement_map, dir / "m.dat", "Save As",
         "Displacement File Files (*.dat)", "*.dat"},
    };
    for (const chooser_case &c : cases) {
        SCOPED_TRACE(c.chosen);
        c.target->value("before");
        script->file_cancel();
        press(*c.win, "...", c.n);
        EXPECT_STREQ(c.target->value(), "before");

        script->clear_shown();
        script->file({c.chosen});
        press(*c.win, "...", c.n);
        EXPECT_EQ(c.target->value(), c.chosen);
        ASSERT_EQ(script.shown().size(), 1u);
        const ui::shown_record &r = script.shown().front();
        EXPECT_EQ(r.kind, ui::shown_kind::file);
        EXPECT_EQ(r.name, c.title);
        EXPECT_EQ(r.file_name, c.pattern);
        ASSERT_EQ(r.filters.size(), 1u);
        EXPECT_EQ(r.filters[0].label, c.filter);
        EXPECT_EQ(r.filters[0].patterns, strings{c.pattern});
    }
}

} // namespace
