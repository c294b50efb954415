// The 24 mask region entries: the right mask, the right routine with the CFF
// values, the inverted targets inverted back, the other mask untouched; the
// refusals before the dialog and a Cancel that changes nothing.
#include "tarnis/operations/unregistered_operations.h"

#include "operation_fixtures.h"

#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/morphology/mask_morphology.h"

#include <functional>
#include <string>

namespace {

using tarnis_test::same_bits;
using entry_fn = bool (*)(qor::imagesList &);

// Runs the 24 mask region entries through a scripted dialog and compares their masks with direct
// calls of the morphology routines. The first test copies a random image, applies the routine to
// the copy through direct(), then queues the dialog answers and calls the entry on the original.
// The second covers the paths that must leave the image alone. Both find the parameter dialog by
// this id, and answers have to be queued before the entry is called, because it asks for them
// while it runs.
const std::string ff_id = std::to_string(CFF().template_id());

class Tarnis_MaskRegions : public tarnis_test::operation_test {};

// Direct calls with diameter 5 and 2 repeats.
void direct(bool_store &m, int kind) {
    // The middle argument of mask_open_close does not follow the kind: kind 3 passes 1, kind 4
    // passes 0 and kind 5 passes 2. Kind 6 takes the default branch.
    switch (kind) {
    case 1:
        mask_dilate(m, true, 8, 2, 5);
        break;
    case 2:
        mask_dilate(m, false, 8, 2, 5);
        break;
    case 3:
        mask_open_close(m, 1, 8, 2, 5);
        break;
    case 4:
        mask_open_close(m, 0, 8, 2, 5);
        break;
    case 5:
        mask_open_close(m, 2, 8, 2, 5);
        break;
    default:
        mask_majority_filter(m, 8, 2, 5);
    }
}

TEST_F(Tarnis_MaskRegions, each_entry_applies_its_kind_to_its_target) {
    // Here roi picks the mask the entry works on, and inverted tells that the routine must see the
    // complement of that mask.
    struct target {
        const char *name;
        std::array<entry_fn, 6> entries;
        bool roi;
        bool inverted;
    };
    const target targets[] = {
        {"roi",
         {action_mask_regions_roi_1, action_mask_regions_roi_2, action_mask_regions_roi_3,
          action_mask_regions_roi_4, action_mask_regions_roi_5, action_mask_regions_roi_6},
         true,
         false},
        {"not roi",
         {action_mask_regions_not_roi_1, action_mask_regions_not_roi_2,
          action_mask_regions_not_roi_3, action_mask_regions_not_roi_4,
          action_mask_regions_not_roi_5, action_mask_regions_not_roi_6},
         true,
         true},
        {"bg",
         {action_mask_regions_bg_1, action_mask_regions_bg_2, action_mask_regions_bg_3,
          action_mask_regions_bg_4, action_mask_regions_bg_5, action_mask_regions_bg_6},
         false,
         false},
        {"not bg",
         {action_mask_regions_not_bg_1, action_mask_regions_not_bg_2, action_mask_regions_not_bg_3,
          action_mask_regions_not_bg_4, action_mask_regions_not_bg_5, action_mask_regions_not_bg_6},
         false,
         true},
    };
    int changed = 0;
    for (const target &t : targets)
        for (int kind = 1; kind <= 6; ++kind) {
            SCOPED_TRACE(std::string(t.name) + " " + std::to_string(kind));
            // The list and its snapshot are emptied separately, so the snapshot size checked below
            // counts just the one image of this case.
            list.clear();
            list.snapshot.clear();
            qor::image &im = add_random(33, 27, 11 + kind);
            // Copied before the entry runs, because the expected masks are worked out from the
            // untouched input.
            qor::image expected(im);
            bool_store &m = t.roi ? expected.roi() : expected.bkgr();
            // Inverting before and after the routine makes it act on the complement: "not roi"
            // with kind 1 dilates the pixels outside the ROI, so the ROI itself shrinks.
            if (t.inverted)
                invert_mask(m);
            direct(m, kind);
            if (t.inverted)
                invert_mask(m);
            const qor::image before(im);
            // The same values as in direct(): 1513 receives the diameter 5 and 1514 the 2 repeats.
            script->dialog(ff_id).set(1513, "5").set(1514, "2");
            // Kinds count from 1 and the array from 0, so kind 6 reads entries[5].
            EXPECT_TRUE(t.entries[std::size_t(kind - 1)](list));
            // Both masks are compared. direct() left the other mask of the copy alone, so an entry
            // that alters it fails here.
            tarnis_test::expect_same_masks(im, expected);
            EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
            // Adds 1 when the target mask differs from its state before the call.
            changed += !same_bits(t.roi ? im.roi_mask() : im.bkgr_const(),
                                  t.roi ? before.roi_mask() : before.bkgr_const());
            EXPECT_EQ(list.snapshot.size(), 1u);
            EXPECT_EQ(script->remaining(), 0u);
        }
    // Of the 24 cases, at most four may leave their mask as it was; otherwise equal masks would
    // prove little.
    EXPECT_GE(changed, 20); // the fixture's masks are not left alone by the steps
    EXPECT_EQ(CFF::statics.m_diameter, ff_statics{}.m_diameter); // not kept
    EXPECT_EQ(CFF::statics.m_iterations, ff_statics{}.m_iterations);
}

TEST_F(Tarnis_MaskRegions, refusals_and_cancel_change_nothing) {
    // A null text marks the Cancel case. The two flags prepare the mask that brings about the
    // refusal.
    struct refusal_case {
        entry_fn entry;
        bool whole_roi, no_background;
        const char *text;
    };
    const refusal_case cases[] = {
        {action_mask_regions_not_roi_1, true, false, "No ROI. Operation terminated"},
        {action_mask_regions_roi_6, true, false, "No ROI. Operation terminated"},
        {action_mask_regions_bg_4, false, true, "No BackGround. Operation terminated"},
        {action_mask_regions_not_bg_2, false, true, "No BackGround. Operation terminated"},
        {action_mask_regions_bg_1, false, false, nullptr}, // Cancel
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "cancel");
        list.clear();
        list.snapshot.clear();
        qor::image &im = add_random(19, 14, 3);
        // An ROI that covers the whole image counts as no ROI, whereas a missing background is a
        // mask filled with false.
        if (c.whole_roi)
            im.roi().fill(true);
        if (c.no_background)
            im.bkgr().fill(false);
        const qor::image before(im);
        script->clear_shown();
        // Refusals come before the dialog, so an answer is queued for the Cancel case alone.
        if (!c.text)
            script->dialog(ff_id).cancel();
        // The entry returns true after a refusal or a Cancel as well, so the result does not tell
        // whether the image changed.
        EXPECT_TRUE(c.entry(list));
        tarnis_test::expect_same_masks(im, before);
        EXPECT_TRUE(list.snapshot.empty());
        const std::vector<std::string> shown =
            c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{};
        EXPECT_EQ(messages(), shown);
    }
}

} // namespace
