/*
 * Checks that a property sheet passes a key message through the accelerators of its owner frames,
 * nearest first, before treating it as its own.
 */
#include "kel/snap_property_sheet.h"
#include "varnok_test/ui_script.h"

#include "ui/frame.h"

#include <gtest/gtest.h>

namespace {

TEST(Kel_SnapPropertySheet, the_frames_around_translate_a_key_before_the_sheet) {
    varnok_test::ui_script script;
    ui::frame_window outer, inner;
    inner.set_owner(&outer);
    std::vector<int> ran;
    for (int id : {40001, 40002, 40003, 40004}) {
        outer.on_command(id, [&ran, id] { ran.push_back(id); });
        // The sign records which frame ran the command: both handle every id, so 40001 rather than
        // -40001 shows that the outer frame's accelerator ran the outer frame's handler.
        inner.on_command(id, [&ran, id] { ran.push_back(-id); });
    }
    outer.load_accel_table({{ui::FCONTROL, 'N', 40001}, {ui::FCONTROL, 'B', 40003}});
    inner.load_accel_table({{ui::FCONTROL, 'O', 40002}, {ui::FCONTROL, 'B', 40004}});
    CSnapPropertySheet sheet("Snap", &inner);

    const ui::msg n{ui::WM_KEYDOWN, 'N', ui::FCONTROL};
    const ui::msg o{ui::WM_KEYDOWN, 'O', ui::FCONTROL};
    const ui::msg b{ui::WM_KEYDOWN, 'B', ui::FCONTROL};
    const ui::msg q{ui::WM_KEYDOWN, 'Q', ui::FCONTROL};
    EXPECT_TRUE(sheet.pre_translate_message(n)); // the outer frame's accelerator
    EXPECT_TRUE(sheet.pre_translate_message(o));
    EXPECT_TRUE(sheet.pre_translate_message(b));  // both have it: the nearer frame wins
    EXPECT_FALSE(sheet.pre_translate_message(q)); // the sheet's own handling
    // Ctrl+Q, found in neither table, adds no entry.
    EXPECT_EQ(ran, (std::vector<int>{40001, -40002, -40004}));
}

} // namespace
