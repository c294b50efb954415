// Runs under Xvfb: the project sheet and the camera dialog with the fltk backend.
#include "kel/kel_data_sheet.h"
#include "kel/kel_globals.h"
#include "kel/project_api.h"
#include "varnok_test/temp_folder.h"

#include "ui/fltk_backend.h"
#include "ui/framework.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Depth-first search in which a child's own label is tested before its subtree, and the first
// match wins. as_group gives null for a plain widget, which ends the recursion at once.
Fl_Widget* find_labelled(Fl_Group* g, const char* label) {
    for (int i = 0; g && i < g->children(); ++i) {
        Fl_Widget* c = g->child(i);
        if (c->label() && std::strcmp(c->label(), label) == 0)
            return c;
        if (Fl_Widget* inner = find_labelled(c->as_group(), label))
            return inner;
    }
    return nullptr;
}

// Looks at direct children only and recognises the bar by its type, since it need not have a
// label.
Fl_Menu_Bar* menu_bar_of(Fl_Window* w) {
    for (int i = 0; w && i < w->children(); ++i)
        if (auto* m = dynamic_cast<Fl_Menu_Bar*>(w->child(i)))
            return m;
    return nullptr;
}

// Shared between the test and the timer callback through a void pointer. It lives on the test's
// stack, so the timer must have finished before the test returns.
struct camera_run {
    bool shown = false;
    int tries = 0;
};

// The camera dialog comes up modal over the sheet: find it, then cancel it.
void cancel_camera(void* data) {
    auto* r = static_cast<camera_run*>(data);
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->label() && std::strcmp(w->label(), "Camera Features") == 0 && w->shown())
            if (Fl_Widget* cancel = find_labelled(w, "Cancel")) {
                // Recorded before the callback closes the dialog. The return leaves the timer
                // unarmed, so the search ends here.
                r->shown = true;
                cancel->do_callback();
                return;
            }
    // The dialog may not be up yet, so the search repeats every 0.1 seconds and stops at the 50th
    // miss, roughly five seconds in.
    if (++r->tries < 50)
        Fl::repeat_timeout(0.1, cancel_camera, data);
}

TEST(Kel_SheetFltk, the_sheet_shows_its_pages_menu_and_the_camera_dialog) {
    ui::start(ui::backend_kind::fltk);
    varnok_test::temp_folder dir;
    varnok_test::current_folder_guard keep;
    qor::kelData& k = get_kel_data();
    k.file = dir / "p.kel";
    k.sens_files.wind_off_file = dir / "off.imp";

    ASSERT_TRUE(kel_property_sheet(2, false, false));
    dlgKelDataSheet& sheet = kel_data_sheet();
    ASSERT_TRUE(ui::fltk::wait_shown(sheet));
    Fl_Window* win = ui::fltk::native_window(sheet);
    ASSERT_NE(win, nullptr);
    EXPECT_STREQ(win->label(), "Project Features");
    auto* off = dynamic_cast<Fl_Input*>(ui::fltk::widget(*sheet.get_active_page(), 1092));
    ASSERT_NE(off, nullptr);
    // The image lies in the project's own folder, so the edit shows the bare name and not the full
    // path stored in the record.
    EXPECT_STREQ(off->value(), "off.imp");
    Fl_Menu_Bar* bar = menu_bar_of(win);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->find_item("Tools/Check File Names"), nullptr);

    camera_run r;
    // The timer has to be armed before the click: the modal dialog holds user_click until it is
    // closed, and only the timer can close it.
    Fl::add_timeout(0.2, cancel_camera, &r);
    sheet.get_active_page()->user_click(1040);
    EXPECT_TRUE(r.shown);

    const Fl_Menu_Item* exit = bar->find_item("File/Exit");
    ASSERT_NE(exit, nullptr);
    // Runs the item's callback as a user's choice would. Closing the sheet must also drop the
    // active flag.
    bar->picked(exit);
    EXPECT_FALSE(sheet.created());
    EXPECT_FALSE(k.active);
    ui::stop();
}

} // namespace
