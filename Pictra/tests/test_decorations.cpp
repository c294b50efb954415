// The decorations around the image and the display font: settings at start-up
// and exit, the two dialogs, the division count, the colour bar and the title.
#include "view_fixture.h"

#include "pictra/decorations.h"
#include "pictra/resources.h"

#include "daxo/settings.h"

#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using pictra_test::view_fixture;

// These tests drive the view's drawing methods and dialogs and check what comes out as stored
// strings, label texts or pixels. Label checks go through a view that overrides DrawLabel to
// collect each text and its point instead of painting, so a scale or title can be compared as
// plain strings. The decoration switches and the font settings are globals shared by the view, the
// dialogs and the tests. Tests therefore assign the whole switch set before relying on it, and the
// fixture puts the font back afterwards.
struct label_view : PictraView {
    std::vector<std::string> texts;
    std::vector<ui::point> points;
    void DrawLabel(ui::dc &, ui::point p, unsigned, const std::string &text) override {
        texts.push_back(text);
        points.push_back(p);
    }
};

struct Decorations : view_fixture {
    void TearDown() override {
        // The settings are reset first because make_display_font builds the font from them; in the
        // other order the next test would still see the old font.
        display_font_settings() = {};
        make_display_font();
    }
    std::string stored(const char *section, const char *key) {
        return qor::reg_get_string(section, key, "<none>");
    }
    // Whether anything but white was drawn.
    static bool drawn(const ui::image_dc &dc) {
        // The mask drops the top byte, so only the three colour bytes decide. The scan stops at
        // the first pixel that is not white, so the surface has to be filled with white
        // beforehand.
        for (int y = 0; y < dc.height(); ++y)
            for (int x = 0; x < dc.width(); ++x)
                if ((dc.row(y)[x] & 0xFFFFFF) != 0xFFFFFF)
                    return true;
        return false;
    }
};

TEST_F(Decorations, settings_of_a_first_start_and_at_exit) {
    // Every switch starts at 1, so the read has to overwrite each of them; a switch it skipped
    // would still be 1 in the comparison with the defaults.
    view_decorations() = {1, 1, 1, 1, 1};
    view_decorations().read();
    EXPECT_EQ(view_decorations(), (decors_options{}));
    // A reference to the global settings, so the checks after the second read() below see the new
    // values without fetching them again.
    const font_settings &s = display_font_settings();
    EXPECT_EQ(s.face, "Arial");
    EXPECT_EQ(s.height, -10);
    EXPECT_EQ(display_font(), (ui::font{ui::log_font{"Arial", -10, 400, false}}));

    // Just one switch is on, so a value written under the wrong key shows up in the loop over the
    // five keys.
    view_decorations().bar = 1;
    view_decorations().write();
    const std::pair<const char *, const char *> font_keys[] = {
        {"Height", "-10"},  {"Weight", "400"},        {"Italic", "0"},
        {"Underline", "0"}, {"PitchAndFamily", "32"}, {"FaceName", "Arial"}};
    for (auto [key, text] : font_keys)
        EXPECT_EQ(stored("Font", key), text) << key;
    const std::pair<const char *, const char *> switch_keys[] = {
        {"Axes", "0"}, {"Bar", "1"}, {"Lattice", "0"}, {"Function", "0"}, {"Info", "0"}};
    for (auto [key, text] : switch_keys)
        EXPECT_EQ(stored("Decorations", key), text) << key;

    // Stored settings come back; a face name over 31 characters is cut.
    const std::string long_face(40, 'F');
    // Underline and PitchAndFamily are not replaced, so the 32 expected below is the value stored
    // by write() above.
    qor::reg_set_string("Font", "Height", "-14");
    qor::reg_set_string("Font", "Weight", "700");
    qor::reg_set_string("Font", "Italic", "1");
    qor::reg_set_string("Font", "FaceName", long_face);
    view_decorations().read();
    EXPECT_EQ(view_decorations().bar, 1);
    // The stored name has 40 characters and the first 31 remain, both in the settings and in the
    // font made from them.
    EXPECT_EQ(s.face, long_face.substr(0, 31));
    EXPECT_EQ(s.height, -14);
    EXPECT_EQ(s.weight, 700);
    EXPECT_EQ(s.italic, 1);
    EXPECT_EQ(s.pitch_and_family, 32);
    EXPECT_EQ(display_font(), (ui::font{ui::log_font{long_face.substr(0, 31), -14, 700, true}}));
}

TEST_F(Decorations, the_dialogs_redraw_only_on_change_and_store_nothing) {
    show(make_image(100, 50, "Pressure"));
    size_view(400, 400);
    // The settings as the start and exit of the program left them.
    const std::string bar = stored("Decorations", "Bar"), face = stored("Font", "FaceName");
    // Brings the view up to date, so that an erase found due later can come only from the dialog.
    // The assertion on the next line guards that starting point.
    view->update_window();
    ASSERT_FALSE(view->erase_due());
    // The answer is queued before the command, because the command runs the dialog to its end. OK
    // with nothing changed must not cause a redraw.
    script->dialog("Decorations").ok();
    command(pictra::ID_DECORATIONS);
    EXPECT_FALSE(view->erase_due());

    script->dialog("Decorations").check(dlgDecors::IDC_BAR, 1).check(dlgDecors::IDC_INFO, 1);
    command(pictra::ID_DECORATIONS);
    EXPECT_TRUE(view->erase_due());
    EXPECT_EQ(view_decorations(), (decors_options{0, 1, 0, 0, 1}));
    // Accepting the dialog changes the switches in memory only; the stored text is still the one
    // read before the dialogs ran.
    EXPECT_EQ(stored("Decorations", "Bar"), bar);

    // The box is ticked and the dialog then cancelled, so the tick must not reach the switches.
    script->dialog("Decorations").check(dlgDecors::IDC_AXES, 1).cancel();
    command(pictra::ID_DECORATIONS);
    EXPECT_EQ(view_decorations().axes, 0);

    // Clears the erase left due by the accepted dialog above; otherwise the font check would pass
    // without the font command doing anything.
    view->update_window();
    script->font({"Courier", -14, 700, true});
    command(pictra::ID_FONTS);
    EXPECT_TRUE(view->erase_due());
    EXPECT_EQ(display_font(), (ui::font{ui::log_font{"Courier", -14, 700, true}}));
    EXPECT_EQ(stored("Font", "FaceName"), face);
}

TEST_F(Decorations, division_count_bar_rows) {
    struct division_case {
        int axis, layout, n;
    };
    // The expected counts are twice the whole number of times the axis band fits in the layout, at
    // most 10. For a band of 30, 149 holds it 4 times and gives 8, 150 holds it 5 times and gives
    // 10, 600 stays at 10, and 29 gives 0.
    const division_case divisions[] = {{30, 600, 10}, {30, 150, 10}, {30, 149, 8}, {30, 112, 6},
                                       {30, 60, 4},   {30, 30, 2},   {30, 29, 0}};
    for (const division_case &c : divisions)
        EXPECT_EQ(division_count(c.axis, c.layout), c.n) << c.axis << " " << c.layout;
    struct rows_case {
        int lo, hi, rows;
    };
    // The expected rows match the number of values, hi - lo + 1, rounded down to a multiple of 4:
    // 0..254 has 255 values and gives 252, while 5..5 has one and gives 0.
    const rows_case rows[] = {{10, 137, 128}, {0, 255, 256}, {0, 254, 252}, {5, 5, 0}};
    for (const rows_case &c : rows)
        EXPECT_EQ(bar_rows(c.lo, c.hi), c.rows) << c.lo << ".." << c.hi;
}

TEST_F(Decorations, no_axes_and_no_lattice_when_the_band_is_too_wide) {
    show(make_image(100, 100, "Pressure"));
    view_decorations() = {1, 0, 1, 0, 0};
    size_view(400, 400);
    draw();
    // Kept after a full draw so that both passes start from the same geometry.
    const view_geometry wide = view->geometry;
    // The first pass shows that both methods do draw with this geometry, without which the blank
    // result of the second would prove nothing.
    for (bool narrow : {false, true}) {
        view->geometry = wide;
        // One pixel more than the layout is wide, so the band does not fit even once, like the 30
        // and 29 case of the division counts.
        if (narrow)
            view->geometry.axis_width = wide.layout.width() + 1;
        ui::image_dc axes(400, 400), lattice(400, 400);
        axes.fill_solid_rect({0, 0, 400, 400}, ui::rgb(255, 255, 255));
        lattice.fill_solid_rect({0, 0, 400, 400}, ui::rgb(255, 255, 255));
        view->DrawAxes(axes);
        view->DrawLattice(lattice);
        EXPECT_EQ(drawn(axes), !narrow);
        EXPECT_EQ(drawn(lattice), !narrow);
    }
}

TEST_F(Decorations, bar_scale_and_title) {
    label_view v;
    ASSERT_TRUE(v.create(*frame, doc));
    // The image stays reachable through the returned pointer, so its flow values can be set for
    // the title. Beta is not set here and is expected as 0.
    qor::image *im = show(make_image(100, 100, "Pressure", 5.0f));
    im->info.mach = 0.8;
    im->info.alpha = 2;
    view_decorations() = {0, 1, 0, 1, 1};
    size_view(400, 400, &v);
    draw(&v);
    // Drops the labels recorded by the full draw, leaving only those of the direct DrawBar call
    // below.
    v.texts.clear();

    // Display limits closer than 1e-6: the scale reads 0..1.
    doc->display_min = 5.0;
    doc->display_max = 5.0 + 1e-7;
    ui::image_dc dc(400, 400);
    v.DrawBar(dc);
    ASSERT_FALSE(v.texts.empty());
    EXPECT_EQ(v.texts.front(), "0");
    EXPECT_EQ(v.texts.back(), "1");
    // Eleven labels are both ends of the scale and the nine values between them, ten steps in all.
    EXPECT_EQ(v.texts.size(), 11u);

    // Limits whose step is below their precision: the walks of the bar, the
    // axes and the lattice end.
    doc->display_min = 1e20;
    doc->display_max = 1e20 + 1e5;
    v.DrawBar(dc);
    view_geometry &g = v.geometry;
    // The same condition for the axes and the lattice: a large offset with a tiny scale, so steps
    // get lost in the coordinate.
    g.x_offset = g.y_offset = 1e20;
    g.x_scale = g.y_scale = 1e-3;
    v.DrawAxes(dc);
    v.DrawLattice(dc);

    v.texts.clear();
    v.DrawTitle(dc);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"Field Pressure;  M=0.8,Alpha=2,Beta=0"}));
    // With the function switch off and the info switch on, the title loses the field name and its
    // separator but keeps the flow values.
    view_decorations() = {0, 0, 0, 0, 1};
    v.texts.clear();
    v.DrawTitle(dc);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"M=0.8,Alpha=2,Beta=0"}));
    v.destroy_window();
}

} // namespace
