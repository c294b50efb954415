// The background half of the Tools menu: mask files through the format
// plug-in, dialogs through the headless script, each result compared with its
// routine called directly on a copy.
#include "tarnis/operations/background_operations.h"
#include "tarnis/operations/operation_frame.h"

#include "operation_fixtures.h"

#include "algorithms/core/background_compensate.h"
#include "algorithms/morphology/foreground.h"
#include "algorithms/morphology/mask_morphology.h"
#include "daxo/image_io.h"
#include "daxo/plugins.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using tarnis_test::same_bits;
using ui::IDNO;
using ui::IDYES;

// Runs the background operations on a random 37 x 29 image that is current in the list, and checks
// the masks, values, snapshots and messages they leave. The usual path is to copy the image, call
// the underlying routine on the copy, queue the dialog input in the script, run the operation and
// compare bit for bit. The queue must be filled before the operation is called, since the
// operation takes its answers while it runs. Remembered dialog values live in static members
// shared between tests, so a test that depends on them sets them first.
class Tarnis_BackgroundOperations : public tarnis_test::operation_test {
  protected:
    // Runs once, before the first test of the suite, because the mask file tests read and write
    // through the registered plug-ins.
    static void SetUpTestSuite() { qor::register_plugins("*.2dio", nullptr); }

    qor::image *im = nullptr;
    void SetUp() override {
        operation_test::SetUp();
        im = &add_random(37, 29, 5);
        // The name has a directory with a space and a second dot, so the proposed mask name shows
        // that just the last extension is dropped.
        im->info.name = "/data/run 4/wind_on.v2.imp";
    }

    std::string path(const std::string &name) const { return home / name; }
    // The result points at the script's own records, so it is to be used before clear_shown is
    // called.
    std::vector<const ui::shown_record *> file_dialogs() {
        std::vector<const ui::shown_record *> out;
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::file)
                out.push_back(&r);
        return out;
    }
    // No snapshot, no change record, values and ROI as before.
    void expect_no_step(const qor::image &before, std::size_t history) {
        // The background is left out of these checks on purpose: opening a mask changes it, so
        // callers compare it themselves.
        EXPECT_TRUE(list.snapshot.empty());
        EXPECT_EQ(list.history().size(), history);
        EXPECT_TRUE(same_bits(im->data_const(), before.data_const()));
        EXPECT_TRUE(same_bits(im->roi_mask(), before.roi_mask()));
    }
};

// --- Mask files ---

TEST_F(Tarnis_BackgroundOperations, save_then_open_gives_the_mask_back) {
    const qor::image before(*im);
    const std::size_t history = list.history().size();
    script->file({path("saved_BG.imp")});
    op_save_background(list);
    // Emptying the mask in between means that the equality below can come only from what was read
    // back from the file.
    im->bkgr().fill(false);
    script->file({path("saved_BG.imp")});
    op_open_background(list);
    EXPECT_TRUE(same_bits(im->bkgr_const(), before.bkgr_const()));
    expect_no_step(before, history);
    const auto asked = file_dialogs();
    ASSERT_EQ(asked.size(), 2u);
    for (const ui::shown_record *r : asked) {
        // Both the save and the open dialog propose this name, made from wind_on.v2.imp by putting
        // _BG before the extension.
        EXPECT_EQ(r->file_name, "wind_on.v2_BG.imp");
        EXPECT_EQ(r->filters,
                  (std::vector<ui::filter_entry>{{"Extended Data Files (*.imp)", {"*.imp"}}}));
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tarnis_BackgroundOperations, open_takes_only_imp_files) {
    bool_store mask(37, 29);
    // A regular pattern, set at k = 0, 3, 6 and so on, stands apart from the random mask, so a
    // successful read is visible.
    for (std::uint64_t k = 0; k < mask.count; ++k)
        mask.data[k] = k % 3 == 0;
    write_array(path("capital.IMP"), mask);
    std::ofstream(path("mask.txt")) << "0 1";
    const qor::image before(*im);
    const std::size_t history = list.history().size();
    const std::string again = "You can use only IMP file.\n\nWould you like to try again?";

    // "txt", then No: nothing read.
    script->file({path("mask.txt")});
    // The expected question is given with the answer, so the wording is part of what is tested.
    script->answer(IDNO, again);
    op_open_background(list);
    EXPECT_TRUE(same_bits(im->bkgr_const(), before.bkgr_const()));

    // "txt", then Yes: the dialog again, proposing the chosen path; "IMP" read.
    script->clear_shown();
    script->file({path("mask.txt")});
    script->answer(IDYES, again);
    script->file({path("capital.IMP")});
    op_open_background(list);
    EXPECT_TRUE(same_bits(im->bkgr_const(), mask));
    const auto asked = file_dialogs();
    ASSERT_EQ(asked.size(), 2u);
    // The second dialog starts from the refused file, its name and folder given separately.
    EXPECT_EQ(asked[1]->file_name, "mask.txt");
    EXPECT_EQ(asked[1]->folder, home.path());
    expect_no_step(before, history);

    // Cancel: nothing.
    script->file_cancel();
    // The mask read in the step before must still be there, not the random one from the set-up.
    op_open_background(list);
    EXPECT_TRUE(same_bits(im->bkgr_const(), mask));
}

TEST_F(Tarnis_BackgroundOperations, file_errors_are_shown) {
    const qor::image before(*im);
    // A well-formed file of 5 x 4 cannot fit the 37 x 29 image, which makes it a different failure
    // from the unreadable text file.
    bool_store small(5, 4);
    write_array(path("small.imp"), small);
    std::ofstream(path("broken.imp")) << "not a mask";
    struct failing {
        void (*body)(qor::imagesList &);
        const char *file;
    };
    // Two failures come from opening and one from saving under a txt name. Each must give exactly
    // one non-empty message, whose wording is left open, and must leave the mask alone.
    for (const failing &c :
         {failing{op_open_background, "small.imp"}, failing{op_open_background, "broken.imp"},
          failing{op_save_background, "mask.txt"}}) {
        SCOPED_TRACE(c.file);
        script->clear_shown();
        script->file({path(c.file)});
        c.body(list);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_FALSE(messages()[0].empty());
        EXPECT_TRUE(same_bits(im->bkgr_const(), before.bkgr_const()));
    }
    EXPECT_TRUE(list.snapshot.empty());
}

// --- Mask edits without a dialog ---

TEST_F(Tarnis_BackgroundOperations, reset_clears_only_the_background) {
    const qor::image before(*im);
    op_reset_background(list);
    EXPECT_FALSE(mask_any_set(im->bkgr_const()));
    EXPECT_TRUE(same_bits(im->data_const(), before.data_const()));
    EXPECT_TRUE(same_bits(im->roi_mask(), before.roi_mask()));
    EXPECT_EQ(list.snapshot.size(), 1u);

    // The snapshot of the first reset is dropped so that the refused second one can be seen to
    // take none.
    list.snapshot.clear();
    op_reset_background(list);
    EXPECT_EQ(messages(), std::vector<std::string>{"No BackGround. Operation terminated"});
    EXPECT_TRUE(list.snapshot.empty());
}

TEST_F(Tarnis_BackgroundOperations, invert_twice_or_undo_restores) {
    const qor::image before(*im);
    op_invert_background(list);
    // One pixel is enough to show that the first inversion acted; without this, a body that did
    // nothing would pass the double inversion below.
    EXPECT_TRUE(im->bkgr_const().data[0] != before.bkgr_const().data[0]);
    op_invert_background(list);
    EXPECT_TRUE(same_bits(im->bkgr_const(), before.bkgr_const()));
    op_invert_background(list);
    undo_last_operation(list);
    // The image is fetched from the list again after the undo, so the test does not rely on the
    // undo keeping the same image object.
    EXPECT_TRUE(same_bits(list.current()->bkgr_const(), before.bkgr_const()));
}

TEST_F(Tarnis_BackgroundOperations, background_to_roi_and_back) {
    const qor::image before(*im);
    op_background_to_roi(list);
    // The first move empties the background, and the second fills it again from the ROI and leaves
    // the ROI everywhere. The original ROI is therefore not restored, which is why it is compared
    // with a full mask and not with the copy.
    EXPECT_FALSE(mask_any_set(im->bkgr_const()));
    op_roi_to_background(list);
    EXPECT_TRUE(same_bits(im->bkgr_const(), before.bkgr_const()));
    EXPECT_FALSE(mask_any_clear(im->roi_mask()));
    EXPECT_EQ(list.snapshot.size(), 1u);

    // Masks of two sizes: told, nothing changes.
    im->roi().resize(36, 29);
    // Gives the resized mask known values, so that the comparisons below do not depend on what the
    // resize left in it.
    im->roi().fill(false);
    for (auto body : {op_background_to_roi, op_roi_to_background}) {
        script->clear_shown();
        // Copied inside the loop, after the resize, so it holds the mismatched masks that the
        // refusal has to keep.
        const qor::image kept(*im);
        body(list);
        EXPECT_EQ(messages(), std::vector<std::string>{"Different dimensions"});
        EXPECT_TRUE(same_bits(im->bkgr_const(), kept.bkgr_const()));
        EXPECT_TRUE(same_bits(im->roi_mask(), kept.roi_mask()));
    }
}

// --- Bodies with a dialog ---

TEST_F(Tarnis_BackgroundOperations, thinning_and_expansion_need_background) {
    im->bkgr().fill(false);
    for (auto body : {op_foreground_thinning, op_foreground_expansion}) {
        script->clear_shown();
        body(list);
        // The one record is the message itself, so a count of one proves that no dialog came
        // first.
        ASSERT_EQ(script.shown().size(), 1u); // no dialog
        EXPECT_EQ(messages(), std::vector<std::string>{"No BackGround. Operation terminated!"});
    }
    EXPECT_TRUE(list.snapshot.empty());
}

TEST_F(Tarnis_BackgroundOperations, thinning_and_expansion_equal_their_routines) {
    qor::image thinned(*im);
    // Thinning reads the values through data_const and edits the background alone, while expansion
    // below is given writable values as well.
    foreground_thinning(thinned.data_const(), thinned.bkgr(), thinned.roi_mask(), 2);
    script->dialog("Thinning").set(1428, "2");
    op_foreground_thinning(list);
    EXPECT_TRUE(same_bits(im->bkgr_const(), thinned.bkgr_const()));
    EXPECT_EQ(CThinning::statics.m_depth, 2);

    // Taken after the thinning, because the expansion in the list works on the thinned image, not
    // on the original.
    qor::image grown(*im);
    // The 3 is the spread entered below; 0 and 9 have no dialog entry here and must match what the
    // operation passes by itself.
    foreground_expansion(grown.data(), grown.bkgr(), grown.roi_mask(), 3, 0, 9);
    script->dialog("Spread").set(1428, "3");
    op_foreground_expansion(list);
    EXPECT_TRUE(same_bits(im->data_const(), grown.data_const()));
    EXPECT_TRUE(same_bits(im->bkgr_const(), grown.bkgr_const()));
    EXPECT_EQ(CSpread::statics.m_spread, 3);
    // Two operations have run, yet one snapshot is held: they do not pile up.
    EXPECT_EQ(list.snapshot.size(), 1u);

    // Cancel: nothing.
    const qor::image before(*im);
    script->dialog("Spread").cancel();
    op_foreground_expansion(list);
    tarnis_test::expect_same_image(*im, before);
}

TEST_F(Tarnis_BackgroundOperations, wipes_pass_mask_value_iterations_and_diameter) {
    // roi selects the mask to work on, value goes to wipe_closed_regions, and refusal is the
    // message expected when that mask is missing.
    struct wipe_case {
        void (*body)(qor::imagesList &);
        bool roi, value;
        const char *refusal;
    };
    const wipe_case cases[] = {
        {op_wipe_background_regions, false, true, "No BackGround. Operation terminated"},
        {op_wipe_foreground_regions, false, false, "No BackGround. Operation terminated"},
        {op_wipe_roi_regions, true, true, "No ROI. Operation terminated"},
        {op_wipe_outside_roi_regions, true, false, "No ROI. Operation terminated"},
    };
    // Both masks: true on the left with a 3 x 3 hole, false on the right with
    // a 3 x 3 island. Only a half-size of 3 clears a 3 x 3 group, so the
    // diameter 7 and the 2 iterations must not change places.
    for (bool_store *mask : {&im->bkgr(), &im->roi()})
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x)
                (*mask)(x, y) = (x < 18) != (std::abs(x - 8) <= 1 && std::abs(y - 14) <= 1) !=
                                (std::abs(x - 27) <= 1 && std::abs(y - 14) <= 1);
    // In the masks above, (8, 14) lies in the left half and in the hole, so true != true gives
    // false; (27, 14) lies in the island, so false != true gives true. Each case restarts from
    // this copy, because the wipe before it has altered a mask.
    const qor::image start(*im);
    for (const wipe_case &c : cases) {
        SCOPED_TRACE(c.refusal);
        *im = start;
        qor::image expected(*im);
        wipe_closed_regions(c.roi ? expected.roi() : expected.bkgr(), c.value, 2, 7);
        script->clear_shown();
        // Control 1513 takes the diameter and 1514 the iterations, the reverse of the argument
        // order in the direct call, where 2 comes before 7.
        script->dialog("Flat Round Filter Parameters").set(1513, "7").set(1514, "2");
        c.body(list);
        EXPECT_TRUE(same_bits(im->bkgr_const(), expected.bkgr_const()));
        EXPECT_TRUE(same_bits(im->roi_mask(), expected.roi_mask()));
        // At least one mask must differ from the start, otherwise a wipe that did nothing would
        // satisfy the comparisons above.
        EXPECT_FALSE(same_bits(expected.bkgr_const(), start.bkgr_const()) &&
                     same_bits(expected.roi_mask(), start.roi_mask()));

        // Without the mask: told before the dialog.
        (c.roi ? im->roi() : im->bkgr()).fill(c.roi);
        // The fill above uses c.roi as its value: a background counts as missing when it is all
        // false, but an ROI when it is all true, that is, when it covers the whole image.
        script->clear_shown();
        c.body(list);
        EXPECT_EQ(messages(), std::vector<std::string>{c.refusal});
        EXPECT_EQ(script.shown().size(), 1u);
    }
}

TEST_F(Tarnis_BackgroundOperations, background_passes_the_dialog_and_the_roi_flag) {
    // whole_roi makes the ROI cover the image, which the operation treats as having none; r1 and
    // r2 are the two method choices handed to the routine.
    struct bg_case {
        bool whole_roi;
        int r1, r2;
    };
    // Threshold and two-side strips, relative value and four-side strips, the
    // ROI methods with and without an ROI (remembered: then their buttons are
    // disabled, and OK passes them on).
    const bg_case cases[] = {{false, 1, 4}, {false, 4, 5}, {false, 3, 2}, {true, 3, 2}};
    const qor::image start(*im);
    for (const bg_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r1 << " " << c.r2 << " " << c.whole_roi);
        *im = start;
        if (c.whole_roi)
            im->roi().fill(true);
        // Each value its own, so that two passed in each other's place differ;
        // the dialog then starts from them, not from the last run's.
        std::filesystem::remove(home / "settings.ini");
        // The order here is the dialog's, with r2 seventh; the routine below takes r2 fourth,
        // straight after r1, so the two lists cannot be copied across as they stand.
        CBG_Dlg::statics = {1, 1, c.r1, 5.0f, 0.8f, 0.25f, c.r2, 3.0f, 4, 2, 3};
        qor::image expected(*im);
        background_select_compensate(expected.data(), expected.bkgr(), expected.roi(), 1, 1, c.r1,
                                     c.r2, 5.0f, 0.8f, 0.25f, 3.0f, 4, 2, 3, c.whole_roi ? 0 : 1,
                                     1);
        // The callback runs while op_background has the dialog open, so the loop variable it
        // captures by reference is still alive. It checks that the availability flags reached the
        // dialog as well as the routine.
        script->dialog("BackGround Select/Compensate").then([&](ui::window &w) {
            EXPECT_EQ(dynamic_cast<CBG_Dlg &>(w).m_roi_available, c.whole_roi ? 0 : 1);
            EXPECT_EQ(dynamic_cast<CBG_Dlg &>(w).m_bg_available, 1);
        });
        op_background(list);
        EXPECT_TRUE(same_bits(im->data_const(), expected.data_const()));
        EXPECT_TRUE(same_bits(im->bkgr_const(), expected.bkgr_const()));
        EXPECT_TRUE(same_bits(im->roi_mask(), expected.roi_mask()));
        // The values must really change, so that none of the four method pairs passes by doing
        // nothing.
        EXPECT_FALSE(same_bits(expected.data_const(), start.data_const()));
    }
    // The values confirmed are kept.
    std::filesystem::remove(home / "settings.ini");
    // Zeroed after the settings file is removed, so the 1, 5 and 7 checked below can come only
    // from the three dialog inputs.
    CBG_Dlg::statics = {};
    script->dialog("BackGround Select/Compensate").check(1477, 1).click(1495).set(1503, "7");
    op_background(list);
    EXPECT_EQ(CBG_Dlg::statics.m_check_compensate, 1);
    EXPECT_EQ(CBG_Dlg::statics.r2, 5);
    EXPECT_EQ(CBG_Dlg::statics.m_2_4side_width, 7);
}

} // namespace
