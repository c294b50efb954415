// The small dialogs and the About box's icon button.
#include "pictra/dlg_about.h"
#include "pictra/dlg_fashion.h"
#include "pictra/dlg_new_bm.h"
#include "pictra/resources.h"

#include "ui/dc.h"
#include "varnok_test/ui_script.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Most of these tests queue the user's steps in a script and then call do_modal, which plays them
// and returns the closing result. Control texts that change during a run are copied into locals by
// callbacks placed between the steps, and are compared once the dialog has closed. A refused OK
// needs two more things queued: an answer for the message box and a final cancel, without which
// the modal loop would have no end. The icon button is checked apart from its dialog, by drawing
// it on an off-screen surface and comparing single pixels.
TEST(Pictra_Dialogs, new_bitmap_features_checks_the_height_first_and_stays_open) {
    struct bitmap_case {
        const char* height; // null: left as shown
        const char* width;
        const char* message; // empty: accepted
        int focus;           // on a failure
        int height_after, width_after;
    };
    // The limits 8 and 8192 are themselves accepted. In the last case both fields are out of range
    // and the focus goes to 1058, the height, which shows that it is checked before the width;
    // with only the width wrong the focus goes to 1057.
    const bitmap_case cases[] = {
        {nullptr, nullptr, "", 0, 512, 512},
        {nullptr, "7", "Please enter an integer between 8 and 8192.", 1057, 0, 0},
        {"8", "8192", "", 0, 8, 8192},
        {"8192", "8", "", 0, 8192, 8},
        {"9000", "7", "Please enter an integer between 8 and 8192.", 1058, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.height ? c.height : "-") + " x " + (c.width ? c.width : "-"));
        // A new script and dialog for each case, so no queued step or entered text carries over to
        // the next.
        varnok_test::ui_script script;
        dlgNewBm d;
        std::string shown_height, shown_width;
        bool open_after_ok = false;
        int focus = 0;
        // This callback is queued ahead of the set() steps, so it sees the texts as the dialog
        // first shows them. The reference is kept because the later steps depend on the case.
        auto& entry = script->dialog("New Bitmap Features").then([&](ui::window&) {
            shown_height = d.get_item_text(1058);
            shown_width = d.get_item_text(1057);
        });
        if (c.height)
            entry.set(1058, c.height);
        if (c.width)
            entry.set(1057, c.width);
        entry.ok();
        if (*c.message) {
            // Runs after the refused OK and before the cancel, the only moment when the dialog can
            // be seen still open with the focus on the wrong field.
            entry.then([&](ui::window&) {
                open_after_ok = d.running() && !d.ended();
                focus = d.focus_item();
            });
            entry.cancel();
            // The answer to the message box; it also names the text that the box is expected to
            // show.
            script->answer(ui::IDOK, c.message);
        }
        const int result = d.do_modal();
        EXPECT_EQ(shown_height, "512");
        EXPECT_EQ(shown_width, "512");
        if (*c.message) {
            // The result comes from the queued cancel, since the refused OK did not end the
            // dialog.
            EXPECT_EQ(result, ui::IDCANCEL);
            EXPECT_TRUE(open_after_ok);
            EXPECT_EQ(focus, c.focus);
        } else {
            EXPECT_EQ(result, ui::IDOK);
            EXPECT_EQ(d.height, c.height_after);
            EXPECT_EQ(d.width, c.width_after);
        }
    }
}

TEST(Pictra_Dialogs, fashion_offers_rounded_paint_limits_and_restores_the_data_limits) {
    varnok_test::ui_script script;
    dlgFashion d(nullptr, 1.23456789012, 98765.4321012, 1.234567, 98765.4321);
    // The offered limits are rounded to four significant digits: 1.234567 becomes 1.235 and
    // 98765.4321 becomes 98770.
    EXPECT_EQ(d.paint_min, 1.235);
    EXPECT_EQ(d.paint_max, 98770.0);
    std::string offered_min, offered_max, data_min, data_max, restored_min, restored_max;
    script->dialog("Fashion")
        .then([&](ui::window&) {
            // Copied before the click on 1056, which replaces the texts of 1053 and 1055.
            offered_min = d.get_item_text(1053);
            offered_max = d.get_item_text(1055);
            data_min = d.get_item_text(1052);
            data_max = d.get_item_text(1054);
        })
        .click(1056)
        .then([&](ui::window&) {
            restored_min = d.get_item_text(1053);
            restored_max = d.get_item_text(1055);
        })
        .ok();
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(offered_min, "1.235");
    EXPECT_EQ(offered_max, "98770");
    // The labels show the data limits to eight significant digits, fewer than the restored texts
    // below, so the button cannot take its values from the labels.
    EXPECT_EQ(data_min, "Min = 1.2345679");
    EXPECT_EQ(data_max, "Max = 98765.432");
    EXPECT_EQ(restored_min, "1.23456789012");
    EXPECT_EQ(restored_max, "98765.4321012");
    // The twelve digits in the restored text are enough to read back exactly the doubles passed
    // in, so plain equality holds.
    EXPECT_EQ(d.paint_min, 1.23456789012);
    EXPECT_EQ(d.paint_max, 98765.4321012);
}

TEST(Pictra_Dialogs, fashion_refuses_a_text_that_is_no_number_and_stays_open) {
    varnok_test::ui_script script;
    dlgFashion d(nullptr, 0, 100, 0, 100);
    bool open_after_ok = false;
    int focus = 0;
    // The steps after ok() run only because the refusal leaves the dialog open; the cancel then
    // ends the modal loop.
    script->dialog("Fashion")
        .set(1053, "low")
        .ok()
        .then([&](ui::window&) {
            open_after_ok = d.running() && !d.ended();
            focus = d.focus_item();
        })
        .cancel();
    script->answer(ui::IDOK, "Please enter a number.");
    EXPECT_EQ(d.do_modal(), ui::IDCANCEL);
    EXPECT_TRUE(open_after_ok);
    EXPECT_EQ(focus, 1053);
    // The refused text leaves the limit at the value it was constructed with.
    EXPECT_EQ(d.paint_min, 0.0);
}

TEST(Pictra_Dialogs, about_box_tells_product_version_memory_disk_and_processor) {
    varnok_test::ui_script script;
    dlgAbout d(pictra::IDR_MAINFRAME);
    script->dialog("About").ok();
    EXPECT_EQ(d.do_modal(), ui::IDOK);
    EXPECT_EQ(d.icon.icon_id, pictra::IDR_MAINFRAME);
    EXPECT_EQ(d.get_item_text(1059), "Pictra");
    EXPECT_EQ(d.get_item_text(1060), std::string("Version ") + PICTRA_VERSION);
    // Physical memory in units of 1024 bytes, the unit the box shows: 4194304 pages of 4096 bytes
    // give 16777216.
    const unsigned long long physical =
        (unsigned long long)sysconf(_SC_PHYS_PAGES) * (unsigned long long)sysconf(_SC_PAGESIZE) /
        1024;
    EXPECT_EQ(d.get_item_text(1007), std::to_string(physical));
    // Free memory changes from moment to moment, so it is only bounded. strtoull returns 0 for a
    // text that does not start with a number, so the check above zero also catches an empty field.
    const unsigned long long available = std::strtoull(d.get_item_text(1008).c_str(), nullptr, 10);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, physical);
    EXPECT_GT(std::strtoull(d.get_item_text(1009).c_str(), nullptr, 10), 0u);
    utsname u{};
    // The processor text must equal the machine field that uname reports on the computer running
    // the test.
    uname(&u);
    EXPECT_EQ(d.get_item_text(1010), u.machine);
}

TEST(Pictra_Dialogs, big_icon_frames_the_magnified_icon_with_a_shadow) {
    pictra::load_resources();
    // A 32 pixel icon doubled is 64 wide. With a white line and a black frame line on each side it
    // takes 68, from 0 to 67, and the 4 pixel shadow fills 68 to 71.
    const int w = 72, h = 72;
    // The face is a grey unlike white, black or the shadow, so a pixel that was not painted can be
    // told from a painted one.
    const ui::colorref face = ui::rgb(200, 200, 200), black = 0, white = ui::rgb(255, 255, 255);
    const ui::colorref shadow = ui::brush::stock(ui::DKGRAY_BRUSH).color;
    const ui::icon_picture icon = pictra::program_icon();
    // Pixels are stored row by row with red, green and blue in the low three bytes; the top byte
    // is dropped.
    auto icon_colour = [&](int x, int y) {
        const std::uint32_t v = icon.argb[size_t(y * icon.width + x)];
        return ui::rgb(int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF);
    };

    ui::image_dc dc(w, h);
    dc.fill_solid_rect({0, 0, w, h}, face);
    big_icon(pictra::IDR_MAINFRAME).draw_item(dc, {0, 0, w, h});
    struct pixel_case {
        int x, y;
        ui::colorref colour;
        const char* what;
    };
    // Icon pixel (i, j) covers the 2 x 2 block starting at (2 + 2i, 2 + 2j). So (34, 35) falls in
    // pixel (16, 16), (24, 41) in (11, 19), and (65, 65) is the last one, (31, 31).
    const pixel_case cases[] = {
        {0, 0, black, "frame, top left"},
        {w - 5, 30, black, "frame, right"},
        {30, h - 5, black, "frame, bottom"},
        {w - 5, h - 5, black, "frame, bottom right"},
        {1, 1, white, "inside the frame"},
        {w - 6, h - 6, white, "inside the frame, past the icon"},
        {w - 4, 4, shadow, "shadow, right, top"},
        {w - 1, h - 1, shadow, "shadow, corner"},
        {4, h - 4, shadow, "shadow, bottom, left"},
        {w - 4, 3, face, "above the shadow"},
        {3, h - 1, face, "left of the shadow"},
        {2, 2, icon_colour(0, 0), "icon pixel (0, 0)"},
        {3, 3, icon_colour(0, 0), "icon pixel (0, 0), magnified"},
        {34, 35, icon_colour(16, 16), "icon pixel (16, 16)"},
        {24, 41, icon_colour(11, 19), "icon pixel (11, 19)"},
        {65, 65, icon_colour(31, 31), "icon pixel (31, 31)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dc.get_pixel(c.x, c.y), c.colour) << c.what;

    // No such icon: nothing is drawn.
    ui::image_dc empty(w, h);
    // With the face colour filled in first, the two corners checked would turn black and shadow
    // grey if the frame were drawn.
    empty.fill_solid_rect({0, 0, w, h}, face);
    big_icon(4242).draw_item(empty, {0, 0, w, h});
    EXPECT_EQ(empty.get_pixel(0, 0), face);
    EXPECT_EQ(empty.get_pixel(w - 1, h - 1), face);
}

} // namespace
