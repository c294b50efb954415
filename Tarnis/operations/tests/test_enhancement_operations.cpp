// The enhancement, edge and morphology bodies of the Transform menu, their
// dialogs driven by caption.
#include "tarnis/operations/enhancement_operations.h"
#include "tarnis/operations/operation_frame.h"

#include "operation_fixtures.h"

#include "algorithms/core/deinterlace.h"
#include "algorithms/core/image_arithmetic.h"
#include "algorithms/filters/dip1_enhancement.h"
#include "algorithms/filters/filter_set_3x3.h"
#include "algorithms/filters/histogram_equalization.h"
#include "algorithms/filters/speckle_filters.h"
#include "algorithms/filters/unsharp_mask.h"
#include "algorithms/morphology/crimmins_speckle_removal.h"
#include "algorithms/morphology/gradient_3x3.h"
#include "algorithms/morphology/morph_filter_set.h"
#include "algorithms/morphology/steep_thinning.h"

#include <functional>

namespace {

using tarnis_test::same_bits;

using routine = std::function<void(qor::image &)>;

// Runs the enhancement, edge and morphology operations with scripted dialog input and compares
// each result with the routine called directly. A test queues its dialog first and then hands
// expect_direct the operation together with the matching call. That helper adds a new image, makes
// it current, and checks values, masks, snapshot and the emptied script. Tests that run several
// cases clear the list between them, so that the newly added image is the one worked on.
class Tarnis_EnhancementOperations : public tarnis_test::operation_test {
  protected:
    // Runs the body on a fresh image and compares it with the routine run
    // directly on a copy; the snapshot holds the image as it was.
    void expect_direct(void (*body)(qor::imagesList &), const routine &direct) {
        qor::image &im = add_random(40, 30, 7);
        // Both copies are made before anything runs: expected receives the direct call, while
        // before keeps the original for the mask and snapshot checks.
        qor::image expected(im);
        const qor::image before(im);
        direct(expected);
        body(list);
        EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
        EXPECT_FALSE(same_bits(im.data_const(), before.data_const())); // the case shows something
        tarnis_test::expect_same_masks(im, before);
        ASSERT_EQ(list.snapshot.size(), 1u);
        EXPECT_TRUE(same_bits(list.snapshot[0]->data_const(), before.data_const()));
        EXPECT_EQ(script->remaining(), 0u);
    }
};

// One row ties a dialog, found by its caption, to the operation that opens it; user enters the
// values, and direct repeats the same values as routine arguments.
struct dialog_case {
    const char *caption;
    void (*body)(qor::imagesList &);
    std::function<void(ui::dialog_entry &)> user;
    routine direct;
};

TEST_F(Tarnis_EnhancementOperations, each_body_equals_its_routine_and_cancel_changes_nothing) {
    // The numbers in user and direct must be kept in step by hand: button 1662 stands for filter
    // code 13 and button 1692 for gradient code 3.
    const dialog_case cases[] = {
        {"Thinning of Steep Regions Using Power Law", op_steep_thinning,
         [](ui::dialog_entry &d) { d.set(1699, "5").set(1701, "0.1").set(1703, "3.5"); },
         [](qor::image &im) { steep_thinning(im.data(), im.bkgr(), im.roi(), 5, 0.1f, 3.5f); }},
        {"Speckle-Cell Structure Removing Filter", op_speckle_cell_removing,
         [](ui::dialog_entry &d) { d.set(1634, "7").set(1637, "2"); },
         [](qor::image &im) { speckle_cell_filter(im.data(), im.bkgr(), im.roi(), 7.0f, 2); }},
        {"Morphological Speckle Removal by Crimmins", op_crimmins_speckle,
         [](ui::dialog_entry &d) { d.set(1647, "3"); },
         [](qor::image &im) { crimmins_speckle_removal(im.data(), im.bkgr(), im.roi(), 3); }},
        {"3x3 Iterative Filters Set", op_3x3_filters,
         [](ui::dialog_entry &d) { d.click(1662).set(1669, "2"); }, // "Edge Enhancement Normal"
         [](qor::image &im) { S3X3ITER(im.data(), im.bkgr(), im.roi(), 13, 2); }},
        {"Simple (3x3) Gradients", op_3x3_gradients,
         [](ui::dialog_entry &d) { d.click(1692); }, // "Sobel"
         [](qor::image &im) { gradient_3x3(im.data(), im.bkgr(), im.roi(), 3); }},
    };
    for (const dialog_case &c : cases) {
        SCOPED_TRACE(c.caption);
        list.clear();
        // Clearing the list is followed by clearing the snapshot, so the single entry expected
        // later belongs to this case.
        list.snapshot.clear();
        c.user(script->dialog(c.caption));
        expect_direct(c.body, c.direct);

        const qor::image before(*list.current());
        // The address is kept because a snapshot taken again would have other storage; a cancelled
        // dialog has to leave the earlier one in place.
        const auto snapshot_data = list.snapshot[0]->data_const().data;
        script->dialog(c.caption).cancel();
        c.body(list);
        tarnis_test::expect_same_image(*list.current(), before);
        ASSERT_EQ(list.snapshot.size(), 1u);
        EXPECT_EQ(list.snapshot[0]->data_const().data, snapshot_data);
    }
}

TEST_F(Tarnis_EnhancementOperations, space_variant_smoothing_kernel_follows_the_check) {
    // Kernel 9 entered, then "Smoothing" off: the routine gets 0, the dialog keeps 9.
    script->dialog("Space-Variant Image Enhancement").check(1975, 1).set(1972, "9").check(1975, 0);
    expect_direct(op_space_variant_enhancement, [](qor::image &im) {
        // The 0 is the kernel with smoothing off; the other four numbers are not entered here, so
        // they are the values the dialog starts with.
        DIP1Enhancement(im.data(), im.bkgr(), im.roi(), 1, 5, 0, 100.0f, 10.0f);
    });
    // The entered kernel is stored apart from the check box, so it survives while the routine is
    // given 0.
    EXPECT_EQ(stored("DIP1", "m_nlg"), "9");
    EXPECT_EQ(stored("DIP1", "m_sm"), "0");

    list.clear();
    // The box is checked again because the run before stored it as off.
    script->dialog("Space-Variant Image Enhancement").check(1975, 1).set(1972, "9");
    expect_direct(op_space_variant_enhancement, [](qor::image &im) {
        DIP1Enhancement(im.data(), im.bkgr(), im.roi(), 1, 5, 9, 100.0f, 10.0f);
    });
}

TEST_F(Tarnis_EnhancementOperations, morphological_codes) {
    // 15: opening then closing; 16: the reverse; below 15 the set's own code.
    struct code_case {
        // The button's control number, next to the calls that its code has to lead to.
        int button;
        routine direct;
    };
    // The code is the button number less 1670: 1671 gives 1, 1677 gives 7 and 1684 gives 14, all
    // passed straight to the set, while 1685 and 1686 give 15 and 16, which are made of two calls.
    const code_case cases[] = {
        {1685,
         [](qor::image &im) {
             // The second call works on the output of the first, so exchanging the two lines would
             // test the other code.
             morph_opening(im.data(), im.bkgr(), im.roi(), 5.0f);
             morph_closing(im.data(), im.bkgr(), im.roi(), 5.0f);
         }},
        {1686,
         [](qor::image &im) {
             morph_closing(im.data(), im.bkgr(), im.roi(), 5.0f);
             morph_opening(im.data(), im.bkgr(), im.roi(), 5.0f);
         }},
        {1671, [](qor::image &im) { morph_filter_set(im.data(), im.bkgr(), im.roi(), 5.0f, 1); }},
        {1677, [](qor::image &im) { morph_filter_set(im.data(), im.bkgr(), im.roi(), 5.0f, 7); }},
        {1684, [](qor::image &im) { morph_filter_set(im.data(), im.bkgr(), im.roi(), 5.0f, 14); }},
    };
    for (const code_case &c : cases) {
        SCOPED_TRACE(c.button);
        list.clear();
        script->dialog("Morphological Filters Set").click(c.button).set(1687, "5");
        expect_direct(op_morphological_filters, c.direct);
    }
}

TEST_F(Tarnis_EnhancementOperations, morphological_unknown_code_filters_nothing) {
    qor::image &im = add_random(12, 10, 3);
    const qor::image before(im);
    const std::size_t history = list.history().size();
    // The code is written into the dialog object directly, beyond the 1 to 16 that the buttons
    // above lead to.
    script->dialog("Morphological Filters Set").then([](ui::window &w) {
        dynamic_cast<Cmorph &>(w).m_kind = 17;
    });
    op_morphological_filters(list);
    tarnis_test::expect_same_image(im, before);
    // The operation still counts as carried out: it leaves a snapshot and one more history entry
    // although no pixel changed.
    EXPECT_EQ(list.snapshot.size(), 1u);
    EXPECT_EQ(list.history().size(), history + 1);
}

TEST_F(Tarnis_EnhancementOperations, unsharp_mask_passes_mode_0) {
    script->dialog("UnSharp Mask").set(1722, "7").set(1724, "3").set(1726, "1.5").set(1729, "0.5");
    expect_direct(op_unsharp_mask, [](qor::image &im) {
        // The four entries arrive as 7, 3, 1.5 and 0.5; false, the mode 0 and the final 1 come
        // from the operation itself.
        unsharp_mask(im.data(), im.bkgr(), im.roi(), 7, 3.0f, 1.5f, false, 0, 0.5f, 1.0f);
    });
}

TEST_F(Tarnis_EnhancementOperations, deinterlace_changes_every_pixel_of_a_dropped_line) {
    qor::image &im = add_random(8, 6, 5);
    qor::image expected(im);
    // The routine receives the values without any mask, so background and non-ROI pixels on a
    // dropped line are replaced too.
    deinterlace(expected.data(), 0, 2, 0);
    // DeInterlace, field 2, cross interpolation.
    script->dialog("Interlace/DeInterlace Image").click(1735).click(1738).click(1741);
    op_deinterlace(list);
    EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
    // Becomes true once some pixel in the background or outside the ROI differs from the snapshot.
    // The comparison above would not show by itself that masked pixels were touched.
    bool masked_changed = false;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            if (im.bkgr_const()(x, y) || !im.roi_mask()(x, y))
                masked_changed |= im.data_const()(x, y) != list.snapshot[0]->data_const()(x, y);
    EXPECT_TRUE(masked_changed);
}

TEST_F(Tarnis_EnhancementOperations, contrast_and_hybrid_map_keep_their_values) {
    script->dialog("Change Image Contrast").set(1515, "2.5");
    expect_direct(op_nonlinear_contrast,
                  [](qor::image &im) { nonlinear_contrast(im.data(), im.bkgr(), im.roi(), 2.5f); });
    EXPECT_EQ(CContrast::statics.m_contrast, 2.5f);

    list.clear();
    script->dialog("Image Histogram/Plateau Equalization").set(1512, "0.25").click(1511);
    expect_direct(op_weighted_hybrid_map, [](qor::image &im) {
        // Button 1511 selects method 3, and 0.25 is the fade entered with it; both are expected
        // among the remembered values.
        histogram_equalization(im.data(), im.bkgr(), im.roi(), 3, 0.25f);
    });
    EXPECT_EQ(CHPEQ::statics.m_fade, 0.25f);
    EXPECT_EQ(CHPEQ::statics.ihist, 3);

    // Cancel keeps the remembered values.
    script->dialog("Change Image Contrast").set(1515, "7").cancel();
    // The 7 typed before the cancel must not replace the 2.5 confirmed at the start.
    op_nonlinear_contrast(list);
    EXPECT_EQ(CContrast::statics.m_contrast, 2.5f);
}

} // namespace
