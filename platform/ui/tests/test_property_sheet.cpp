/*
 * Runs property sheets, modal and modeless, and modeless dialogs against the headless script. The
 * pages write their hooks into one shared journal, whose order and counts the cases compare. For a
 * modal sheet the script entry is queued before do_modal(), which returns once the entry has
 * closed the sheet; the functions given to then() run in between, while the windows still exist.
 * Modeless windows are created, moved and closed by direct calls.
 */
#include "ui/data_exchange.h"
#include "ui/framework.h"
#include "ui/property_sheet.h"
#include "varnok_test/ui_script.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ui::IDCANCEL;
using ui::IDOK;

namespace {

// Shared by all pages and kept from one test to the next; manual_viewing empties it, so cases that
// read it build their sheet through that struct.
std::vector<std::string> journal;

// A page that writes what happens to it into the journal.
class page : public ui::property_page {
  public:
    std::string tag;
    double value = 1;
    // While true, the page vetoes losing its active state, and a switch to another page fails.
    bool refuse_leave = false;
    // A point no click in the client area has, so an event that never arrives is noticed.
    ui::point last_click{-1, -1};

    // Static because it runs while the base class is still being constructed, before the page's
    // own members exist.
    static ui::dialog_template make(int id, const std::string &caption) {
        return ui::dialog_template{
            id,
            caption,
            "MS Sans Serif",
            8,
            {ui::picture(1073, 0, 0), ui::edit(1081, "X"), ui::button(1192, "Init")}};
    }
    page(int id, const std::string &caption, std::string t)
        : property_page(make(id, caption)), tag(std::move(t)) {}
    bool on_init_dialog() override {
        journal.push_back(tag + " init");
        return property_page::on_init_dialog();
    }
    // Ties edit 1081 to value; the one call describes the exchange for both directions.
    void do_data_exchange(ui::data_exchange &dx) override { dx.text(1081, value); }
    // Showing and hiding come through the same hook, told apart by the argument.
    void on_show_window(bool shown) override {
        journal.push_back(tag + (shown ? " shown" : " hidden"));
    }
    // A refusal returns before the base class is asked, so its own work on leaving the page is
    // skipped.
    bool on_kill_active() override { return !refuse_leave && property_page::on_kill_active(); }
    void on_ok() override { journal.push_back(tag + " ok"); }
    void on_cancel() override { journal.push_back(tag + " cancel"); }
    void on_lbutton_down(unsigned, ui::point pt) override { last_click = pt; }
};

// The pages are declared before the sheet, so the sheet is destroyed first and its page pointers
// stay valid for its whole life.
struct manual_viewing {
    page rotate{172, " Rotate / Shift ", "rotate"};
    page scroll{181, "Scroll / Zoom", "scroll"};
    page angle{200, "Camera View Angle", "angle"};
    ui::property_sheet sheet{"Manual Viewing"};
    explicit manual_viewing(bool perspective) {
        sheet.set_flags(ui::sheet_flags::no_apply_button);
        sheet.add_page(&rotate);
        sheet.add_page(&scroll);
        // Without the third page the sheet has the indexes 0 and 1 only.
        if (perspective)
            sheet.add_page(&angle);
        journal.clear();
    }
};

TEST(Ui_PropertySheet, a_never_chosen_page_has_no_window_yet_its_hooks_run) {
    for (int ending : {IDOK, IDCANCEL}) {
        varnok_test::ui_script script;
        manual_viewing v(true);
        EXPECT_EQ(v.sheet.get_page_count(), 3);
        // Starts as true, so the check below also fails if the function in the entry never runs.
        bool angle_window = true;
        auto &entry = script->dialog("Manual Viewing").tab(1).then([&](ui::window &) {
            // Has to be read while the sheet is open: afterwards no page has a window, whether it
            // was chosen or not.
            angle_window = v.angle.created();
        });
        ending == IDOK ? entry.ok() : entry.cancel();
        EXPECT_EQ(v.sheet.do_modal(), ending);
        EXPECT_FALSE(angle_window);
        std::string hook = ending == IDOK ? " ok" : " cancel";
        // The ending reaches each page exactly once, even "angle", which was never initialised.
        // Code in a page's on_ok or on_cancel therefore cannot count on its controls having
        // existed.
        for (const char *tag : {"rotate", "scroll", "angle"})
            EXPECT_EQ(std::count(journal.begin(), journal.end(), tag + hook), 1) << tag;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "angle init"), 0);
        EXPECT_FALSE(v.rotate.created()); // windows go with the sheet
    }
}

TEST(Ui_PropertySheet, a_switch_hides_the_old_page_then_shows_the_new) {
    varnok_test::ui_script script;
    manual_viewing v(false);
    std::vector<std::string> at_switch;
    // The first then() drops the entries from opening the sheet, and the second copies the journal
    // before ok adds its own lines. What remains is the switch alone: the new page is initialised
    // while the old one is still shown.
    script->dialog("Manual Viewing")
        .then([&](ui::window &) { journal.clear(); })
        .tab(1)
        .then([&](ui::window &) { at_switch = journal; })
        .ok();
    v.sheet.do_modal();
    EXPECT_EQ(at_switch,
              (std::vector<std::string>{"scroll init", "rotate hidden", "scroll shown"}));
}

TEST(Ui_PropertySheet, a_bad_active_page_fails_and_the_active_page_stays) {
    varnok_test::ui_script script;
    manual_viewing v(true);
    bool bad = true, refused = true;
    // No page has this index, so the 0 expected below must come from the sheet.
    int active_after = -1;
    script->dialog("Manual Viewing")
        .then([&](ui::window &) {
            // Three pages have the indexes 0 to 2, so 5 is refused for its range. Page 2 exists,
            // and there the refusal comes from the active page.
            bad = v.sheet.set_active_page(5);
            v.rotate.refuse_leave = true;
            refused = v.sheet.set_active_page(2);
            active_after = v.sheet.get_active_index();
            // Taken back so that the veto covers just the one switch and not the closing by ok.
            v.rotate.refuse_leave = false;
        })
        .ok();
    v.sheet.do_modal();
    EXPECT_FALSE(bad);
    EXPECT_FALSE(refused);
    EXPECT_EQ(active_after, 0);
}

TEST(Ui_PropertySheet, a_page_gets_mouse_events_in_its_client_pixels_and_title_changes) {
    varnok_test::ui_script script;
    manual_viewing v(false);
    ui::mouse_event click{ui::mouse_kind::left_down, ui::MK_LBUTTON, {89, 62}};
    script->dialog("Manual Viewing")
        .tab(1)
        .mouse(click)
        .then([&](ui::window &) { v.sheet.set_title("Manual Viewing (2)"); })
        .ok();
    v.sheet.do_modal();
    // The point arrives unchanged, without an offset for the tabs or the sheet's border, and at
    // the page chosen by tab(1).
    EXPECT_EQ(v.scroll.last_click, (ui::point{89, 62}));
    EXPECT_EQ(v.sheet.window_text(), "Manual Viewing (2)");
}

// The modeless project sheet: a destroy hook and no buttons.
class project_sheet : public ui::property_sheet {
  public:
    int destroyed = 0;
    project_sheet() : property_sheet("Project Features") {}
    void on_destroy() override { ++destroyed; }
};

TEST(Ui_PropertySheet, modeless_sheet_closes_through_its_destroy_hook) {
    varnok_test::ui_script script;
    project_sheet sheet;
    page test(603, "Test Features", "test"), mesh(612, "Mesh Files", "mesh");
    sheet.add_page(&test);
    sheet.add_page(&mesh);
    // The choice is made before any window exists. create() then builds the window of "mesh" only,
    // and "test" stays without one.
    sheet.set_active_page(1);
    ASSERT_TRUE(sheet.create());
    EXPECT_FALSE(sheet.has_buttons());
    EXPECT_EQ(sheet.get_active_page(), &mesh);
    EXPECT_FALSE(test.created());
    // A plain sheet is destroyed when the user closes it, which runs the hook once. The sheet
    // object and its list of pages live on, so it can be created again.
    sheet.user_close();
    EXPECT_EQ(sheet.destroyed, 1);
    EXPECT_FALSE(sheet.created());
    EXPECT_FALSE(mesh.created());
    // The removed page was the active one; the next create() falls back to the page that is left.
    sheet.remove_page(&mesh);
    EXPECT_EQ(sheet.get_page_count(), 1);
    ASSERT_TRUE(sheet.create()); // shown again with fresh pages
    EXPECT_TRUE(test.created());
    sheet.destroy_window();
}

// Pages and their sheet end in either order, the sheet open or not; a page that
// goes first leaves the sheet, and the sheet shows the next one.
TEST(Ui_PropertySheet, pages_and_sheet_are_destroyed_in_either_order) {
    varnok_test::ui_script script;
    for (bool open : {false, true}) {
        {
            ui::property_sheet sheet("Pages first");
            // On the heap so that it can be deleted while the sheet still lists it.
            auto *first = new page(603, "Test Features", "test");
            page second(612, "Mesh Files", "mesh");
            sheet.add_page(first);
            sheet.add_page(&second);
            if (open)
                ASSERT_TRUE(sheet.create());
            // The page takes itself off the sheet. The next page becomes active in both cases, but
            // gets a window only if the sheet is open.
            delete first;
            EXPECT_EQ(sheet.get_page_count(), 1);
            EXPECT_EQ(sheet.get_active_page(), &second);
            EXPECT_EQ(second.created(), open);
        } // second ends before the sheet
        {
            auto *sheet = new ui::property_sheet("Sheet first");
            page only(603, "Test Features", "test");
            sheet->add_page(&only);
            if (open)
                ASSERT_TRUE(sheet->create());
            delete sheet;
            // The sheet clears the back pointer of its pages, or this page's own destructor would
            // reach a deleted sheet.
            EXPECT_EQ(only.sheet(), nullptr);
            EXPECT_FALSE(only.created());
        }
    }
}

// A modeless chart window: placed from the screen size, hidden (destroyed) and shown again.
class chart_window : public ui::dialog {
  public:
    int sized = 0;
    static const ui::dialog_template &tmpl() {
        static const ui::dialog_template t{
            196, "", "MS Sans Serif", 8, {ui::combo_box(1328, "", 0, ui::style::drop_down)}};
        return t;
    }
    chart_window() : dialog(tmpl()) {}
    bool on_init_dialog() override {
        set_client_size({300, 290});
        // The corner is computed only the first time; a window created again keeps the place where
        // the user left it.
        if (!has_position()) {
            ui::size screen = ui::screen_size();
            set_position({screen.cx - 300 - 20, screen.cy - 290 - 20});
        }
        return true;
    }
    void on_size(int, int) override { ++sized; }
};

TEST(Ui_PropertySheet, modeless_windows_keep_their_place_and_tool_windows_only_hide) {
    varnok_test::ui_script script;
    chart_window chart;
    ASSERT_TRUE(chart.create());
    // The headless screen is 1280 by 1024: left is 1280 - 300 - 20 = 960 and top is 1024 - 290 -
    // 20 = 714.
    EXPECT_EQ(chart.window_rect(), (ui::rect{960, 714, 1260, 1004}));
    chart.user_moved({100, 120, 400, 410}); // the user moves it
    // 100 to 400 and 120 to 410 is still 300 by 290, so a pure move does not call on_size. The
    // later rectangle of 400 by 380 does.
    EXPECT_EQ(chart.sized, 0);
    chart.destroy_window();
    EXPECT_FALSE(chart.created());
    ASSERT_TRUE(chart.create());
    EXPECT_EQ(chart.window_rect().left, 100);
    EXPECT_EQ(chart.window_rect().top, 120);
    chart.user_moved({100, 120, 500, 500});
    EXPECT_EQ(chart.sized, 1);
    chart.destroy_window();

    chart_window log;
    log.set_window_styles(ui::window_style::tool_window | ui::window_style::topmost |
                          ui::window_style::resizable);
    ASSERT_TRUE(log.create());
    // The tool window style turns the user's close into hiding: the window still exists, and
    // show_window() brings it back without another create().
    log.user_close();
    EXPECT_TRUE(log.created());
    EXPECT_FALSE(log.visible());
    log.show_window(true);
    EXPECT_TRUE(log.visible());
    log.destroy_window();
}

} // namespace
