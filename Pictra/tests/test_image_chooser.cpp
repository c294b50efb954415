// The images combo box and the "Image" dialog over an images list made in code,
// and "&Image..." in the running program.
#include "view_fixture.h"

#include "pictra/dlg_view_image.h"
#include "pictra/resources.h"

#include "api/images_list.h"
#include "ui/control.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using pictra_test::make_image;
using strings = std::vector<std::string>;

// One image to put in the list; `listed` defaults to true so that only the hidden ones need to
// state it.
struct image_entry {
    const char* function;
    const char* file; // the image's own name
    bool listed = true;
};

// Builds the list in table order, so an entry's position is its list index. release() gives each
// image up to the list. The selection comes last, when the index it names exists; the empty case
// passes -1.
void fill_list(qor::imagesList& list, const std::vector<image_entry>& entries, int current) {
    for (const auto& e : entries) {
        auto im = make_image(2, 2, e.function);
        im->name = e.file;
        im->listed = e.listed;
        list.add(im.release(), false);
    }
    list.select(current);
}

strings items_of(const ui::control& c) {
    strings out;
    for (int i = 0; i < c.count(); ++i)
        out.push_back(c.item_text(i));
    return out;
}

// What the dialog showed before the choice was made. `selected` starts at -2 because -1 is a real
// result, an empty selection, so a callback that never ran cannot pass for one.
struct shown_box {
    strings items;
    int selected = -2;
    std::string title;
};

// Runs the dialog over the list; `pick` is the item chosen before OK, or -1 for Cancel.
shown_box run_dialog(varnok_test::ui_script& script, qor::imagesList& list, int pick) {
    shown_box seen;
    dlgViewImage d(&list);
    // The callback is queued before the pick, so it sees the item the dialog preselected and not
    // the one chosen by the script.
    auto& entry = script->dialog("Image").then([&](ui::window& w) {
        auto& dlg = static_cast<dlgViewImage&>(w);
        seen.items = items_of(*dlg.item(pictra::IDC_IMAGES));
        seen.selected = dlg.item(pictra::IDC_IMAGES)->cur_sel();
        seen.title = w.window_text();
    });
    if (pick >= 0)
        entry.select(pictra::IDC_IMAGES, pick).ok();
    else
        entry.cancel();
    d.do_modal();
    return seen;
}

// The box index and the list index differ once an image is hidden or a name repeats, so each case
// states both the item picked and the list index it must lead to.
TEST(Pictra_ImageChooser, the_box_lists_images_by_function_and_file) {
    varnok_test::ui_script script;
    struct chooser_case {
        const char* what;
        std::vector<image_entry> images;
        int current;
        strings items;
        int selected;
        int pick;          // -1: Cancel
        int current_after; // the list's current index after the dialog
    };
    // With B hidden, item 1 of the box is C, which is image 2 of the list. With two names equal
    // but for case, image 1 is current, yet the single item stands for image 0, and OK moves the
    // selection there.
    const chooser_case cases[] = {
        {"the current image is preselected",
         {{"Pressure", "/runs/p11.imp"}, {"Pressure", "/runs/p12.imp"}, {"T", "t1.imp"}},
         1,
         {"Pressure - (p11.imp)", "Pressure - (p12.imp)", "T - (t1.imp)"},
         1,
         2,
         2},
        {"unlisted images are not offered",
         {{"A", "a.imp"}, {"B", "b.imp", false}, {"C", "c.imp"}},
         0,
         {"A - (a.imp)", "C - (c.imp)"},
         0,
         1,
         2},
        {"an unlisted current image selects the first",
         {{"A", "a.imp"}, {"B", "b.imp", false}},
         1,
         {"A - (a.imp)"},
         0,
         -1,
         1},
        {"names equal but for case show once; choosing takes the first",
         {{"Pressure", "a.imp"}, {"PRESSURE", "A.IMP"}},
         1,
         {"Pressure - (a.imp)"},
         0,
         0,
         0},
        {"an empty list: an empty box, OK selects nothing", {}, -1, {}, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A list local to each case, so nothing carries over and the program's own list stays
        // untouched.
        qor::imagesList list(false);
        fill_list(list, c.images, c.current);
        const shown_box seen = run_dialog(script, list, c.pick);
        EXPECT_EQ(seen.items, c.items);
        EXPECT_EQ(seen.selected, c.selected);
        EXPECT_EQ(seen.title, "Pictra 64-bit");
        EXPECT_EQ(list.current_index(), c.current_after);
    }

    // OK on an empty list.
    qor::imagesList empty(false);
    dlgViewImage d(&empty);
    script->dialog("Image").ok();
    // The dialog still returns IDOK with nothing to choose, so a caller cannot take IDOK as proof
    // that an image is selected.
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(empty.current_index(), -1);
    EXPECT_FALSE(d.combo.set_list(&empty, true));
}

using ImageCommand = pictra_test::view_fixture;

TEST_F(ImageCommand, ok_makes_the_choice_current_and_shows_it) {
    for (const char* f : {"A", "B", "C"}) {
        // The widths are 4, 5 and 6, which lets the header width below tell whose bitmap is
        // displayed.
        qor::image* im = show(make_image(4 + int(f[0] - 'A'), 4, f));
        im->name = im->info.name = std::string(f) + ".imp";
    }
    ASSERT_EQ(list.current_index(), 2);
    script->dialog("Image").select(pictra::IDC_IMAGES, 0).ok();
    command(pictra::ID_SET_IMAGE);
    EXPECT_EQ(list.current_index(), 0);
    EXPECT_EQ(doc->get_title(), "A (A.imp)");
    EXPECT_EQ(doc->display_info().header.width, 4); // the bitmap is the first image's

    // The pick moves the box to B before Cancel, so this checks that only OK carries a choice over
    // to the list.
    script->dialog("Image").select(pictra::IDC_IMAGES, 1).cancel();
    command(pictra::ID_SET_IMAGE);
    EXPECT_EQ(list.current_index(), 0);
}

} // namespace
