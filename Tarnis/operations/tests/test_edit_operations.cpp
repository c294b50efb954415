// The Edit menu's arithmetic and filling bodies, their dialogs driven by caption.
#include "tarnis/operations/edit_operations.h"
#include "tarnis/operations/operation_frame.h"

#include "operation_fixtures.h"

#include "algorithms/core/flip_rotate.h"
#include "algorithms/core/image_arithmetic_bm.h"
#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/markers/fill_up_8connected.h"

namespace {

using tarnis_test::same_bits;

// Runs the Edit menu operations on small images in the list, driving their dialogs by script, and
// compares the outcome with the underlying routine or with values worked out by hand. A copy made
// before the operation serves either as the input of the direct call or as proof that nothing
// changed. Refusals and cancels are also held against a snapshot taken beforehand, which must
// survive them. The values a dialog remembers are read from its static members after the operation
// returns.
class Tarnis_EditOperations : public tarnis_test::operation_test {
  protected:
    // A snapshot of the list as it is; a body that changes nothing keeps it.
    const float *earlier_snapshot() {
        save_undo_snapshot(list);
        // The address is returned for comparison alone. A snapshot taken again of an unchanged
        // image would hold equal values, so comparing contents would not reveal it.
        return list.snapshot[0]->data_const().data;
    }
    void expect_snapshot_kept(const float *earlier) {
        // Stops this helper before the index below when no snapshot is left.
        ASSERT_FALSE(list.snapshot.empty());
        EXPECT_EQ(list.snapshot[0]->data_const().data, earlier);
    }
    void expect_same_all(const qor::image &a, const qor::image &b) {
        EXPECT_TRUE(same_bits(a.data_const(), b.data_const()));
        tarnis_test::expect_same_masks(a, b);
    }
};

// Processed values 2 ... 10 in a 3 x 3 image, one background and one non-ROI pixel.
qor::image &two_to_ten(qor::imagesList &list) {
    qor::image &im = *list.add(new qor::image(4, 3), true);
    // The value is 2 + x + 3y, so (0, 0) holds 2, (2, 0) holds 4 and (2, 2) holds 10.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            im.data()(x, y) = float(2 + x + 3 * y);
    // 100 here and -5 below lie outside 2 to 10, so counting either masked pixel would shift the
    // range and spoil the mirrored values.
    im.data()(3, 0) = 100; // background
    im.bkgr()(3, 0) = true;
    im.data()(3, 1) = -5; // outside the ROI
    im.roi()(3, 1) = false;
    // The middle of the range, which a mirror leaves where it is.
    im.data()(3, 2) = 6; // processed
    return im;
}

TEST_F(Tarnis_EditOperations, conservative_invert_mirrors_within_the_range) {
    qor::image &im = two_to_ten(list);
    op_conservative_invert(list);
    // Mirroring gives minimum + maximum - value, here 12 - value: 2 becomes 10, 10 becomes 2, 4
    // becomes 8 and 6 stays 6. The two masked pixels keep 100 and -5.
    EXPECT_EQ(im.data_const()(0, 0), 10.0f);
    EXPECT_EQ(im.data_const()(2, 2), 2.0f);
    EXPECT_EQ(im.data_const()(2, 0), 8.0f);
    EXPECT_EQ(im.data_const()(3, 2), 6.0f);
    EXPECT_EQ(im.data_const()(3, 0), 100.0f);
    EXPECT_EQ(im.data_const()(3, 1), -5.0f);
    EXPECT_EQ(list.snapshot.size(), 1u);
}

TEST_F(Tarnis_EditOperations, arithmetic_shows_the_range_and_keeps_its_choice) {
    qor::image &im = add_random(30, 20, 3);
    qor::image expected(im);
    float lo = 0, hi = 0;
    // Computed before the operation, since the dialog must show the range of the untouched image.
    masked_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), lo, hi);
    script->dialog("Arithmetic Operations with Constant")
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<CArithmetic &>(w);
            EXPECT_EQ(d.m_image_min, lo);
            EXPECT_EQ(d.m_image_max, hi);
        })
        .set(1534, "2.5")
        .click(1532); // "Multiply"
    op_arithmetic(list);
    // Code 3 belongs to the button 1532 clicked above; the same code is expected in the remembered
    // choice below.
    arithmetic_with_constant(expected.data(), expected.bkgr(), expected.roi(), 3, 2.5f);
    expect_same_all(im, expected);
    EXPECT_EQ(CArithmetic::statics.af, 3);
    EXPECT_EQ(CArithmetic::statics.m_constant, 2.5f);
    // A newly made dialog must start from the remembered choice, not from a built-in one.
    EXPECT_EQ(CArithmetic().af, 3);
}

TEST_F(Tarnis_EditOperations, cut_off_checks_the_pair_only_with_both_keys) {
    qor::image &im = add_random(30, 20, 4);
    const qor::image before(im);
    const float *earlier = earlier_snapshot();
    // Both cuts are on with 5 and 5: equal limits are refused, so the minimum must be strictly
    // smaller.
    script->dialog("Cut off Intensities (Clipping of Intensity Values Range)")
        .check(1550, 1)
        .check(1552, 1)
        .set(1562, "5")
        .set(1564, "5");
    op_cut_off_intensities(list);
    EXPECT_EQ(messages(), std::vector<std::string>{"Minimum Must Be Less Than Maximum!"});
    expect_same_all(im, before);
    expect_snapshot_kept(earlier);

    // Only "Cut Above": a minimum above the maximum passes.
    script->dialog("Cut off Intensities (Clipping of Intensity Values Range)")
        .check(1550, 1)
        .set(1562, "5")
        .set(1564, "50")
        .check(1552, 0);
    op_cut_off_intensities(list);
    qor::image expected(before);
    // The keys 1 and 0 say which cut applies. The minimum of 50 is passed and remembered although
    // its key is off, so the pair 50 and 5 raises no message.
    cut_off_intensities(expected.data(), expected.bkgr(), expected.roi(), 1, 5.0f, 0, 50.0f);
    expect_same_all(im, expected);
    EXPECT_EQ(CCut_Off::statics.m_key_max, 1);
    EXPECT_EQ(CCut_Off::statics.m_key_min, 0);
    EXPECT_EQ(CCut_Off::statics.m_Cut_Min_Value, 50.0f);
}

TEST_F(Tarnis_EditOperations, flip_rotate_refuses_quarter_turns_of_oblong_images) {
    // Four by three, so a quarter turn would need an image of another shape.
    qor::image &im = add_random(4, 3, 5);
    const qor::image before(im);
    const float *earlier = earlier_snapshot();
    const std::size_t history = list.history().size();
    // The refusal comes after the choice in the dialog, so four buttons give four messages, with
    // neither a snapshot nor a history entry.
    for (int button : {1416, 1417, 1422, 1423}) {
        script->dialog("Flip / Rotate").click(button);
        op_flip_rotate(list);
    }
    EXPECT_EQ(messages(),
              std::vector<std::string>(4, "This Operation is Valid Only For Square Images!"));
    expect_same_all(im, before);
    expect_snapshot_kept(earlier);
    EXPECT_EQ(list.history().size(), history);

    script->dialog("Flip / Rotate").click(1415); // "+/- 180 degrees"
    op_flip_rotate(list);
    qor::image expected(before);
    // The markers are passed too, as they have to turn with the image. The comparison of values
    // and masks does not cover them, hence the separate checks below.
    flip_rotate(expected.data(), expected.bkgr(), expected.roi(), expected.markers, 0);
    expect_same_all(im, expected);
    EXPECT_EQ(im.markers.at(0).x, expected.markers.at(0).x);
    EXPECT_EQ(im.markers.at(0).y, expected.markers.at(0).y);
    EXPECT_EQ(FlipRot::statics.regime, 0);
    script->dialog("Flip / Rotate").click(1418);
    op_flip_rotate(list);
    // Button 1415 gave regime 0 and 1418 gives 3, so the remembered regime follows the latest
    // choice.
    EXPECT_EQ(FlipRot::statics.regime, 3);
}

TEST_F(Tarnis_EditOperations, image_arithmetic_replaces_all_of_a) {
    // b is added first, so it has index 0 in the image dialog, and a, added after it, is the
    // current image.
    qor::image &b = add_random(12, 9, 7);
    qor::image &a = add_random(12, 9, 6);
    const qor::image a0(a);
    script->dialog("Image").select(1446, 0);
    script->dialog("Image Simple Arithmetic").click(1830); // "Subtract"
    op_image_arithmetic(list);
    qor::image r(12, 9);
    int error = 0;
    // Works from the copy a0, since a has already been overwritten; code 2 is the subtraction
    // chosen above.
    ImageArithmeticBM(a0.data_const(), a0.bkgr_const(), a0.roi_mask(), b.data_const(),
                      b.bkgr_const(), b.roi_mask(), r.data(), r.bkgr(), r.roi(), 2, error);
    ASSERT_EQ(error, 0);
    expect_same_all(a, r);
    EXPECT_EQ(list.current(), &a);
    // The snapshot holds both images, and the index points at the second, which is a as it was
    // before.
    ASSERT_EQ(list.snapshot.size(), 2u);
    EXPECT_EQ(list.snapshot_index, 1);
    EXPECT_TRUE(same_bits(list.snapshot[1]->data_const(), a0.data_const()));
}

TEST_F(Tarnis_EditOperations, image_arithmetic_refusal_or_cancel_keeps_a_and_the_snapshot) {
    // Five columns against twelve: the sizes cannot be combined.
    add_random(5, 9, 7);
    qor::image &a = add_random(12, 9, 6);
    const qor::image a0(a);
    const float *earlier = earlier_snapshot();
    const std::size_t history = list.history().size();
    script->dialog("Image").select(1446, 0); // another size
    // The script must be used up at the end, so this dialog is shown even for an image of the
    // wrong size, and the refusal follows it.
    script->dialog("Image Simple Arithmetic");
    op_image_arithmetic(list);
    script->dialog("Image").cancel();
    op_image_arithmetic(list);
    script->dialog("Image").select(1446, 0);
    script->dialog("Image Simple Arithmetic").cancel();
    op_image_arithmetic(list);
    // Three runs but one message: the two cancels are silent.
    EXPECT_EQ(messages().size(), 1u);
    expect_same_all(a, a0);
    EXPECT_EQ(list.current(), &a);
    expect_snapshot_kept(earlier);
    EXPECT_EQ(list.history().size(), history);
    EXPECT_EQ(script->remaining(), 0u);
}

TEST_F(Tarnis_EditOperations, flood_fills_or_turns_to_background) {
    qor::image &im = add_random(20, 15, 8);
    const qor::image before(im);
    qor::image all_roi(before);
    // The range in the dialog covers the pixels outside the background whether or not they are in
    // the ROI, so it is computed with the ROI opened to the whole image.
    all_roi.fill_roi(true);
    float lo = 0, hi = 0;
    masked_min_max(all_roi.data_const(), all_roi.bkgr_const(), all_roi.roi_mask(), lo, hi);
    script->dialog("Flood ROI With User Defined Value")
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<CFlood &>(w);
            EXPECT_EQ(d.m_image_min, lo);
            EXPECT_EQ(d.m_image_max, hi);
        })
        .check(2150, 1);
    op_flood_roi(list);
    EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
    EXPECT_TRUE(same_bits(im.roi_mask(), before.roi_mask()));
    // The new background is the old one joined with the ROI, while the values and the ROI itself
    // stay as they were.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(im.bkgr_const()(x, y), before.bkgr_const()(x, y) || before.roi_mask()(x, y));

    list.clear();
    // The first image went with the list, so im is not used from here on. The same size and seed
    // give the same pixels again, which lets before serve as the reference for this run too.
    qor::image &im2 = add_random(20, 15, 8);
    script->dialog("Flood ROI With User Defined Value").check(2150, 0).set(1616, "7.5");
    op_flood_roi(list);
    tarnis_test::expect_same_masks(im2, before);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            // The fill value goes to ROI pixels outside the background; elsewhere the old value
            // must remain.
            const bool processed = !before.bkgr_const()(x, y) && before.roi_mask()(x, y);
            EXPECT_EQ(im2.data_const()(x, y), processed ? 7.5f : before.data_const()(x, y));
        }
    EXPECT_EQ(CFlood::statics.m_Value, 7.5f);
}

TEST_F(Tarnis_EditOperations, fill_up_calls_its_routine) {
    qor::image &im = add_random(20, 15, 9);
    qor::image expected(im);
    script->dialog("Eight Connected Float Fill Up").set(1413, "2").click(1407).check(1414, 1);
    op_fill_up(list);
    // The order is background flag 1, direction 2, scale 2, as the remembered values below show.
    fill_up_8connected(expected.data(), expected.bkgr(), expected.roi(), 1, 2, 2.0f);
    expect_same_all(im, expected);
    EXPECT_EQ(ecfillup::statics.direction, 2);
    EXPECT_EQ(ecfillup::statics.bg_fill_flag, 1);
    EXPECT_EQ(ecfillup::statics.m_scale, 2.0f);
}

TEST_F(Tarnis_EditOperations, fill_up_background_leaves_no_background_under_a_whole_roi) {
    qor::image &im = add_random(20, 15, 10);
    im.fill_roi(true);
    qor::image expected(im);
    op_fill_up_background(list);
    // The old background is the region to fill, with nothing left as background.
    expected.roi() = expected.bkgr_const();
    expected.bkgr().fill(false);
    // Run on the swapped masks with the fixed settings 0, 0 and 1, as the operation shows no
    // dialog. Just the values are compared with it, since the operation ends with its masks reset.
    fill_up_8connected(expected.data(), expected.bkgr(), expected.roi(), 0, 0, 1.0f);
    EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
    EXPECT_TRUE(tarnis_test::masks_reset(im));
}

TEST_F(Tarnis_EditOperations, fill_up_background_keeps_the_background_outside_the_roi) {
    qor::image &im = add_random(20, 15, 11);
    const qor::image before(im);
    op_fill_up_background(list);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_TRUE(im.roi_mask()(x, y));
            // A pixel stays background only if it was background outside the old ROI; afterwards
            // the ROI covers the whole image.
            EXPECT_EQ(im.bkgr_const()(x, y), before.bkgr_const()(x, y) && !before.roi_mask()(x, y));
        }
}

TEST_F(Tarnis_EditOperations, refusals_without_dialog) {
    // Whole-image ROI for Flood and Fill Up, no background for Fill Up BackGround.
    struct refusal_case {
        void (*body)(qor::imagesList &);
        const char *text;
    };
    const refusal_case cases[] = {
        {op_flood_roi, "All Image is ROI.\nNo Flood Available!"},
        {op_fill_up, "All Image is ROI.\nNo FillUp Available!"},
        {op_fill_up_background, "No BackGround. Operation terminated!"},
    };
    // One image suits the three refusals: its ROI is everywhere and its background is empty. As
    // none of them may change it, it is shared by the loop without being restored.
    qor::image &im = add_random(8, 6, 12);
    im.fill_roi(true);
    im.fill_background(false);
    const qor::image before(im);
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.text);
        script->clear_shown();
        c.body(list);
        EXPECT_EQ(messages(), std::vector<std::string>{c.text});
        EXPECT_EQ(script.shown().size(), 1u); // no dialog
        expect_same_all(im, before);
        EXPECT_TRUE(list.snapshot.empty());
    }
}

} // namespace
