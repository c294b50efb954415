// The spectra, phase retrieval, correlation and peak bodies of the Transform
// menu, their dialogs driven by caption.
#include "tarnis/operations/operation_frame.h"
#include "tarnis/operations/transform_operations.h"

#include "operation_fixtures.h"

#include "algorithms/core/cross_correlation.h"
#include "algorithms/core/fourier_filters.h"
#include "algorithms/core/polar_log.h"
#include "algorithms/core/power_spectrum.h"
#include "algorithms/core/subpixel_peak.h"
#include "api/number_text.h"

#include <cmath>

namespace {

using tarnis_test::masks_reset;
using tarnis_test::same_bits;

// Checks the Transform bodies by running each through its scripted dialog and comparing the image
// with the algorithm applied directly to a copy. Phase retrieval is judged by a property of its
// result instead, and the peak search by the text it reports. The tests also separate bodies that
// keep the masks from those that reset them, and bodies that save an undo step from the peak
// search, which saves none. Expected images have to be made before the body runs, because it
// overwrites the current image.
class Tarnis_TransformOperations : public tarnis_test::operation_test {
  protected:
    std::string last_message() {
        const auto all = messages();
        return all.empty() ? "" : all.back();
    }
};

TEST_F(Tarnis_TransformOperations, whiten_sign_follows_the_kind_and_masks_stay) {
    struct whiten_case {
        int button;
        float passed;
    };
    // The same 0.5 is typed in both cases; the button alone decides the sign that reaches the
    // routine.
    for (const whiten_case c : {whiten_case{1750, -0.5f}, whiten_case{1749, 0.5f}}) {
        SCOPED_TRACE(c.button);
        list.clear();
        qor::image &im = add_random(30, 22, 4);
        const qor::image before(im);
        qor::image expected(im);
        whiten_soft_focus(expected.data(), expected.bkgr(), expected.roi(), c.passed);
        script->dialog("Whitening / Soft Focus Effect").click(c.button).set(1751, "0.5");
        op_whiten_soft_focus(list);
        EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
        // Shows that the filter has an effect, so the equality above means something.
        EXPECT_FALSE(same_bits(im.data_const(), before.data_const()));
        tarnis_test::expect_same_masks(im, before);
        EXPECT_EQ(list.snapshot.size(), 1u);
    }
}

TEST_F(Tarnis_TransformOperations, mcclellan_equals_its_routine_and_masks_stay) {
    qor::image &im = add_random(30, 22, 5);
    const qor::image before(im);
    qor::image expected(im);
    // The typed value goes through with its own sign, here a negative one.
    mcclellan_transform(expected.data(), expected.bkgr(), expected.roi(), -0.75f);
    script->dialog("McClellan Transform").set(1753, "-0.75");
    op_mcclellan_transform(list);
    EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
    tarnis_test::expect_same_masks(im, before);
}

TEST_F(Tarnis_TransformOperations, spectrum_resets_the_masks_and_names_the_limits) {
    struct spectrum_case {
        int log;
        const char *text;
    };
    const spectrum_case cases[] = {
        {1, "Do Not Forget to Set Limits 0.0 ... -100.0 dB Power Spectrum"},
        {0, "Do Not Forget to Set Limits 0.0 ... 1.0 Relative Amplitude"},
    };
    for (const spectrum_case &c : cases) {
        SCOPED_TRACE(c.text);
        list.clear();
        qor::image &im = add_random(30, 22, 6);
        qor::image expected(im);
        // The flags true, false and log correspond to the boxes 1758, 1755 and 1756 set below. The
        // routine is given no masks, so their reset is checked separately.
        power_spectrum_2d(expected.data(), true, false, c.log != 0);
        script->dialog("2D Power Spectrum Density")
            .check(1758, 1)
            .check(1755, 0)
            .check(1756, c.log);
        op_spectrum_2d(list);
        EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
        EXPECT_TRUE(masks_reset(im));
        EXPECT_EQ(last_message(), c.text);
    }
}

TEST_F(Tarnis_TransformOperations, polar_log_spectrum_resamples_with_the_background_mask) {
    qor::image &im = add_random(32, 24, 8);
    qor::image expected(im);
    power_spectrum_2d(expected.data(), false, true, true);
    // The background is cleared before resampling, so the old mask does not enter the result. The
    // resampling gets the mask as well, which is why the mask of the body is compared with this
    // one and not with an empty one.
    expected.bkgr().fill(false);
    polar_log_resample(expected.data(), expected.bkgr());
    script->dialog("2D Power Spectrum Density").check(1755, 1).check(1756, 1);
    op_polar_log_spectrum(list);
    EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
    EXPECT_TRUE(same_bits(im.bkgr_const(), expected.bkgr_const()));
    const auto &r = im.roi_mask();
    // The number of true entries equals the size of the mask, so the whole image is in the ROI.
    EXPECT_EQ(std::count(r.data, r.data + r.count, true), std::int64_t(r.count));
    EXPECT_EQ(last_message(), "Do Not Forget to Set Limits 0.0 ... -100.0 dB Power Spectrum");
}

TEST_F(Tarnis_TransformOperations, phase_only_retrieve_leaves_mean_zero) {
    qor::image &im = add_random(40, 28, 9);
    op_phase_only_retrieve(list);
    EXPECT_TRUE(masks_reset(im));
    const auto &d = im.data_const();
    double sum = 0, largest = 0;
    for (std::uint64_t k = 0; k < d.count; ++k) {
        sum += d.data[k];
        largest = std::max(largest, double(std::fabs(d.data[k])));
    }
    // A blank image would also have a mean of zero, so it is ruled out first.
    EXPECT_GT(largest, 0.0);
    // The bound is relative to the largest value because the pixels are floats, whose rounding
    // leaves a small remainder in the sum.
    EXPECT_LT(std::fabs(sum / double(d.count)), 1e-6 * largest);
    EXPECT_EQ(last_message(), "Do Not Forget to Set Options-Fashions-Limits");
    EXPECT_EQ(list.snapshot.size(), 1u);
}

class Tarnis_CrossCorrelation : public Tarnis_TransformOperations {
  protected:
    qor::image *a = nullptr;
    qor::image *b = nullptr;
    void SetUp() override {
        Tarnis_TransformOperations::SetUp();
        // The list order is a, other, b. The tests choose position 2 for a partner of equal size
        // and position 1 for the 5 x 4 image that has to be refused.
        a = list.add(tarnis_test::smooth_image(64, 64, 0, 0, 0, "a").release(), true);
        list.add(tarnis_test::make_image(5, 4, 2, "other").release(), true);
        b = list.add(tarnis_test::smooth_image(64, 64, 3, -2, 0, "b").release(), true);
        list.select(0);
    }
};

TEST_F(Tarnis_CrossCorrelation, replaces_a_and_reports_the_shift) {
    float_store expected(64, 64);
    int dx = 0, dy = 0;
    CrossCorrelation(a->data_const(), b->data_const(), expected, true, false, false, true, dx, dy);
    // b was made with an offset of (3, -2) against a, and the routine has to find exactly that
    // before its result is used as a reference.
    ASSERT_EQ(std::pair(dx, dy), std::pair(3, -2));
    // One background pixel is set so that the reset of the masks can be seen; the expected result
    // was computed from the pixel data alone.
    a->bkgr()(1, 1) = true;
    script->dialog("Image").select(1446, 2);
    script->dialog("Cross Correlation").check(1825, 0).check(1826, 0).check(1827, 1).check(1828, 1);
    op_cross_correlation(list);
    EXPECT_TRUE(same_bits(a->data_const(), expected));
    EXPECT_TRUE(masks_reset(*a));
    EXPECT_EQ(list.current_index(), 0);
    EXPECT_EQ(list.snapshot.size(), 3u);
    EXPECT_EQ(last_message(),
              "Do Not Forget to Set Options-Fashions-Limits\n\nPossible Shift     X= 3     Y= -2");
}

TEST_F(Tarnis_CrossCorrelation, cancel_or_other_size_keeps_a_and_the_previous_snapshot) {
    save_undo_snapshot(list);
    const float *previous = list.snapshot[0]->data_const().data;
    const qor::image before(*a);
    script->dialog("Image").cancel();
    op_cross_correlation(list);
    script->dialog("Image").select(1446, 2);
    script->dialog("Cross Correlation").cancel();
    op_cross_correlation(list);
    // The first two runs end at the chooser and at the options. This one accepts both and fails on
    // the size, so the single message expected below belongs to it, and the cancels are silent.
    script->dialog("Image").select(1446, 1);
    script->dialog("Cross Correlation");
    op_cross_correlation(list);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "CrossCorrelation: Different Images Dimensions. Operation is Canceled"});
    tarnis_test::expect_same_image(*a, before);
    EXPECT_EQ(list.current_index(), 0);
    ASSERT_EQ(list.snapshot.size(), 3u);
    EXPECT_EQ(list.snapshot[0]->data_const().data, previous);
}

TEST_F(Tarnis_TransformOperations, roi_maximum_takes_the_first_in_row_order) {
    struct peak_case {
        std::vector<std::pair<int, int>> maxima;
        bool any_processed;
        int x0, y0;
    };
    // Two equal maxima of 10 decide the order of the search: row 3 wins over row 5, and in row 4
    // column 5 wins over column 7. With an empty ROI the position stays at (0, 0).
    const peak_case cases[] = {
        {{{6, 5}, {4, 3}}, true, 4, 3}, // smaller row first
        {{{7, 4}, {5, 4}}, true, 5, 4}, // then smaller column
        {{{7, 4}}, false, 0, 0},        // nothing processed
    };
    for (const peak_case &c : cases) {
        list.clear();
        qor::image &im = *list.add(new qor::image(14, 11), true);
        list.select(0);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 14; ++x) {
                // The surface stays at or below 2, so the planted values of 10 are the largest
                // that count.
                im.data()(x, y) = float(std::sin(0.3 * x) + std::cos(0.2 * y));
                im.roi()(x, y) = c.any_processed;
            }
        im.data()(9, 2) = 50.0f; // larger, but background
        im.bkgr()(9, 2) = true;
        for (auto [x, y] : c.maxima)
            im.data()(x, y) = 10.0f;
        const qor::image before(im);
        const std::size_t history = list.history().size();
        // The variables start at the whole-pixel peak and are then refined by the two routines,
        // whose results form the second and third parts of the message.
        float x40 = float(c.x0), y40 = float(c.y0), x100 = x40, y100 = y40;
        BiCubic40(im.data_const(), c.x0, c.y0, x40, y40);
        BiCubic100(im.data_const(), c.x0, c.y0, x100, y100);
        script->clear_shown();
        op_roi_maximum_subpixel(list);
        EXPECT_EQ(last_message(), "Original      Xmax= " + std::to_string(c.x0) +
                                      "    Ymax= " + std::to_string(c.y0) +
                                      "\n\nResulting   Xmax= " + to_string<float>(x40) +
                                      "    Ymax= " + to_string<float>(y40) +
                                      "\n\nResulting   Xmax= " + to_string<float>(x100) +
                                      "    Ymax= " + to_string<float>(y100));
        tarnis_test::expect_same_image(im, before);
        // The search only reads the image, so it leaves neither an undo step nor a history entry.
        EXPECT_TRUE(list.snapshot.empty());
        EXPECT_EQ(list.history().size(), history);
    }
}

} // namespace
