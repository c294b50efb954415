// The image chooser, headless: labels, the opening selection, what OK and
// Cancel make current, and images whose labels match.
#include "tarnis/dialogs/image_chooser.h"

#include "tarnis_fixtures.h"

#include "api/images_list.h"
#include "ui/control.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;
using ui::IDCANCEL;
using ui::IDOK;

// Checks the chooser by scripting it rather than showing it. fill builds a list from name and path
// pairs, run_chooser queues the steps, runs the modal dialog on that list and returns what the
// opening showed, and the tests then ask the list which image is current. The script has to be
// queued before do_modal, because its steps run inside that call. The labels test needs no dialog
// and calls label_of directly.
struct image_entry {
    std::string data; // the data store's name
    std::string path; // the file description's path
};

// Adds the images in the given order, so an image's position in the vector is its index in the
// list. Each gets its own seed, counting from 1. select runs last because current can only name an
// image that has already been added.
void fill(qor::imagesList &list, const std::vector<image_entry> &images, int current) {
    int seed = 1;
    for (const image_entry &e : images) {
        auto im = tarnis_test::make_image(2, 2, seed++, e.data);
        im->info.name = e.path;
        list.add(im.release(), false);
    }
    list.select(current);
}

struct seen {
    strings entries;
    // Neither a real index nor -1, which stands for no selection, so a result still at -2 shows
    // that the opening step never ran.
    int selected = -2;
};

// Opens the chooser; `pick` is the entry chosen before OK (-1: nothing
// selected), or -2 for Cancel.
seen run_chooser(varnok_test::ui_script &script, qor::imagesList &list, int pick) {
    seen s;
    dlgViewImage d(&list);
    // This step is queued first, so entries and selected are recorded before any later step
    // changes the selection.
    auto &entry = script->dialog("Image").then([&](ui::window &) {
        const ui::control &box = *d.item(1446);
        for (int i = 0; i < box.count(); ++i)
            s.entries.push_back(box.item_text(i));
        s.selected = box.cur_sel();
    });
    if (pick == -1)
        entry.then([&](ui::window &) { d.item(1446)->set_cur_sel(-1); });
    if (pick >= 0)
        entry.select(1446, pick);
    pick == -2 ? entry.cancel() : entry.ok();
    EXPECT_EQ(d.do_modal(), pick == -2 ? IDCANCEL : IDOK);
    return s;
}

TEST(Tarnis_ImageChooser, labels) {
    struct label_case {
        image_entry image;
        std::string label;
    };
    // The rows cover both path separators, a name without an extension, which gets a trailing dot,
    // and a dot in a folder name: "/data/v1.5/run3" still gives "run3." because only the last path
    // part counts. Upper and lower case are kept.
    const label_case cases[] = {
        {{"Pressure", "/data/tests/run1.imp"}, "Pressure  -  run1.imp"},
        {{"Pressure", "C:\\tests\\run1.imp"}, "Pressure  -  run1.imp"},
        {{"T", "/data/tests/run2"}, "T  -  run2."},
        {{"T", "/data/v1.5/run3"}, "T  -  run3."},
        {{"field", "run4.IMP"}, "field  -  run4.IMP"},
    };
    for (const label_case &c : cases) {
        auto im = tarnis_test::make_image(2, 2, 1, c.image.data);
        im->info.name = c.image.path;
        EXPECT_EQ(dlgViewImage::label_of(*im), c.label) << c.image.path;
    }
}

TEST(Tarnis_ImageChooser, selection_and_choice) {
    varnok_test::ui_script script;
    const std::vector<image_entry> three = {
        {"Pressure", "/runs/p1.imp"}, {"T", "/runs/t1.imp"}, {"Cp", "/runs/cp"}};
    struct choice_case {
        const char *what;
        int current;
        int pick; // -1 nothing selected, -2 Cancel
        int selected_on_opening;
        int current_after;
    };
    // In the changing rows current and pick differ, so current_after can't match by chance; the
    // Cancel row and the row with nothing selected expect the old index back.
    const choice_case cases[] = {
        {"the current image is preselected; OK keeps it", 1, 1, 1, 1},
        {"another entry becomes current", 0, 2, 0, 2},
        {"the first entry", 2, 0, 2, 0},
        {"Cancel changes nothing", 0, -2, 0, 0},
        {"OK with nothing selected changes nothing", 2, -1, 2, 2},
    };
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.what);
        qor::imagesList list;
        fill(list, three, c.current);
        const seen s = run_chooser(script, list, c.pick);
        EXPECT_EQ(s.entries, (strings{"Pressure  -  p1.imp", "T  -  t1.imp", "Cp  -  cp."}));
        EXPECT_EQ(s.selected, c.selected_on_opening);
        EXPECT_EQ(list.current_index(), c.current_after);
    }
}

TEST(Tarnis_ImageChooser, empty_list) {
    varnok_test::ui_script script;
    qor::imagesList list;
    dlgViewImage d(&list);
    // count and opened start at values the checks refuse, so the test passes only if the scripted
    // step really ran.
    bool opened = true;
    int count = -1;
    script->dialog("Image").then([&](ui::window &) {
        count = d.item(1446)->count();
        EXPECT_EQ(d.focus_item(), 0);
        // on_init_dialog is called a second time by hand, because its return value can't be seen
        // from the opening itself.
        opened = d.on_init_dialog();
    });
    EXPECT_EQ(d.do_modal(), IDOK);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(list.current_index(), -1);
}

// Every image has its own entry: a label met before (case aside) gets " (2)",
// " (3)" ..., the opening selects the current image's entry by its place, and
// each entry makes its own image current.
TEST(Tarnis_ImageChooser, mended_matching_labels_each_have_an_entry) {
    varnok_test::ui_script script;
    struct twin_case {
        const char *what;
        std::vector<image_entry> images;
        strings entries;
    };
    // In the last case the second image is numbered to "t.imp (2)", which is also the third
    // image's real label, so the third becomes "t.imp (2) (2)". Numbered labels therefore count as
    // already met too.
    const twin_case cases[] = {
        {"equal labels",
         {{"Pressure", "/a/run.imp"}, {"Pressure", "/b/run.imp"}},
         {"Pressure  -  run.imp", "Pressure  -  run.imp (2)"}},
        {"labels equal but for case",
         {{"pressure", "/a/Run.imp"}, {"Pressure", "/b/run.imp"}},
         {"pressure  -  Run.imp", "Pressure  -  run.imp (2)"}},
        {"three alike, one between",
         {{"T", "/a/t.imp"}, {"P", "/a/p.imp"}, {"T", "/b/t.imp"}, {"t", "/c/T.imp"}},
         {"T  -  t.imp", "P  -  p.imp", "T  -  t.imp (2)", "t  -  T.imp (3)"}},
        {"a real label like a numbered one",
         {{"T", "/a/t.imp"}, {"T", "/b/t.imp"}, {"T", "/c/t.imp (2)"}},
         {"T  -  t.imp", "T  -  t.imp (2)", "T  -  t.imp (2) (2)"}},
    };
    for (const twin_case &c : cases) {
        SCOPED_TRACE(c.what);
        const int n = int(c.images.size());
        // Runs every pairing of current image and picked entry, 16 for the case with four images.
        // A lookup by label would fail here: with two equal labels and current 1 it could settle
        // on entry 0.
        for (int current = 0; current < n; ++current)
            for (int pick = 0; pick < n; ++pick) {
                qor::imagesList list;
                fill(list, c.images, current);
                // Taken before the dialog runs, so that the last check compares the image itself
                // and not just its index.
                const qor::image *picked = list.at(pick);
                const seen s = run_chooser(script, list, pick);
                EXPECT_EQ(s.entries, c.entries);
                EXPECT_EQ(s.selected, current);
                EXPECT_EQ(list.current_index(), pick);
                EXPECT_EQ(list.current(), picked);
            }
    }
}

} // namespace
