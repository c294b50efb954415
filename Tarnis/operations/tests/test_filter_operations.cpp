// The Edit menu's filter bodies, their dialogs driven by caption: each equals
// its filter called directly with the arguments the body must derive.
#include "tarnis/operations/filter_operations.h"
#include "tarnis/operations/operation_frame.h"

#include "operation_fixtures.h"

#include "algorithms/camera/filter_image.h"
#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/mask_arithmetic.h"
#include "algorithms/core/median_filter.h"
#include "algorithms/filters/adaptive_wiener_filter.h"
#include "algorithms/filters/deblur_1d.h"
#include "algorithms/filters/marker_direction_filter.h"
#include "algorithms/filters/median_filter_fast.h"
#include "algorithms/filters/round_gauss_filter.h"
#include "api/number_text.h"
#include "ui/cursor.h"

#include <functional>

namespace {

using tarnis_test::same_bits;

using routine = std::function<void(qor::image &)>;
using body_fn = void (*)(qor::imagesList &);

class Tarnis_FilterOperations : public tarnis_test::operation_test {
  protected:
    // The body on a fresh image against the routine on a copy.
    void expect_direct(body_fn body, const routine &direct, int nx = 30, int ny = 20) {
        list.clear();
        list.snapshot.clear();
        qor::image &im = add_random(nx, ny, 7);
        qor::image expected(im);
        const qor::image before(im);
        body(list);
        direct(expected);
        EXPECT_TRUE(same_bits(im.data_const(), expected.data_const()));
        tarnis_test::expect_same_masks(im, expected);
        ASSERT_EQ(list.snapshot.size(), 1u);
        EXPECT_TRUE(same_bits(list.snapshot[0]->data_const(), before.data_const()));
        EXPECT_EQ(script->remaining(), 0u);
    }
    // The timing reports shown, each with the arrow cursor up.
    int timing_reports() {
        int n = 0;
        for (const ui::shown_record &r : script.shown())
            if (r.kind == ui::shown_kind::message && r.text.starts_with("Operation: ")) {
                EXPECT_TRUE(r.text.ends_with(" seconds\n")) << r.text;
                EXPECT_EQ(r.cursor, ui::IDC_ARROW);
                ++n;
            }
        return n;
    }
};

TEST_F(Tarnis_FilterOperations, medians_filter_with_an_odd_diameter_and_report_the_time) {
    struct median_case {
        body_fn body;
        const char *diameter;
        int used;
        routine (*direct)(int);
    };
    const auto plain = [](int d) -> routine {
        return [d](qor::image &im) { median_filter(im.data(), im.bkgr(), im.roi(), 2, d); };
    };
    const auto fast = [](int d) -> routine {
        return [d](qor::image &im) { median_filter_fast(im.data(), im.bkgr(), im.roi(), 2, d); };
    };
    const median_case cases[] = {
        {op_median_filter, "4", 5, plain},
        {op_median_filter, "5", 5, plain},
        {op_median_filter_fast, "12", 13, fast},
        {op_median_filter_fast, "13", 13, fast},
    };
    for (const median_case &c : cases) {
        SCOPED_TRACE(c.diameter);
        script->clear_shown();
        script->dialog("Median Filter Parameters").set(1427, c.diameter).set(1424, "2");
        expect_direct(c.body, c.direct(c.used), 40, 30);
        EXPECT_EQ(timing_reports(), 1);
        EXPECT_EQ(CMedian().m_diameter, std::stoi(c.diameter)); // as entered
        EXPECT_EQ(CMedian::statics.m_iter, 2);
    }
}

TEST_F(Tarnis_FilterOperations, filters_called_with_the_dialog_values) {
    struct filter_case {
        const char *what;
        body_fn body;
        const char *caption;
        std::function<void(ui::dialog_entry &)> user;
        routine direct;
    };
    const filter_case cases[] = {
        {"3D, 2.4 is even", op_3d_filter, "3D Round Gaussian Filter",
         [](ui::dialog_entry &d) { d.set(1527, "2.4").set(1529, "20").set(1424, "2"); },
         [](qor::image &im) {
             round_gauss_filter_3d(im.data(), im.bkgr(), im.roi(), 2, 3.401f, 20.0f, true);
         }},
        {"3D, 2.6 is odd", op_3d_filter, "3D Round Gaussian Filter",
         [](ui::dialog_entry &d) { d.set(1527, "2.6").set(1529, "20").set(1424, "2"); },
         [](qor::image &im) {
             round_gauss_filter_3d(im.data(), im.bkgr(), im.roi(), 2, 2.601f, 20.0f, true);
         }},
        {"Wiener", op_wiener_filter, "Adaptive Wiener Filter",
         [](ui::dialog_entry &d) { d.set(1624, "5.5").set(1626, "3"); },
         [](qor::image &im) {
             adaptive_wiener_filter(im.data(), im.bkgr(), im.roi(), 5.5f, 3.0f);
         }},
        {"Gauss fast", op_gauss_filter_fast, "Gaussian Filter",
         [](ui::dialog_entry &d) { d.set(1427, "6").set(1424, "2"); },
         [](qor::image &im) { gauss_filter_fast(im.data(), im.bkgr(), im.roi(), 2, 7.001f); }},
        {"directional Gauss", op_directional_gauss, "Gaussian Filter",
         [](ui::dialog_entry &d) { d.set(1427, "6").set(1424, "2"); },
         [](qor::image &im) {
             directional_filter(im.data(), im.bkgr(), im.roi(), im.markers, 0, 0, 6.0f, 0.0f, 2);
         }},
        {"directional median", op_directional_median, "Median Filter Parameters",
         [](ui::dialog_entry &d) { d.set(1427, "6").set(1424, "2"); },
         [](qor::image &im) {
             directional_filter(im.data(), im.bkgr(), im.roi(), im.markers, 6, 0, 0.0f, 0.0f, 1);
         }},
    };
    for (const filter_case &c : cases) {
        SCOPED_TRACE(c.what);
        c.user(script->dialog(c.caption));
        expect_direct(c.body, c.direct);
    }
    EXPECT_EQ(CD3Filter::statics.m_rl, 2.6f);
    EXPECT_EQ(CD3Filter::statics.m_rlev, 20.0f);
    EXPECT_EQ(CAuto_Wiener_filter::statics.m_rl, 5.5f);
    EXPECT_EQ(CAuto_Wiener_filter::statics.m_sc, 3.0f);
    EXPECT_EQ(CGauss::statics.m_diameter, 6); // "Gauss Filter Fast..." only
    EXPECT_TRUE(messages().empty());
}

TEST_F(Tarnis_FilterOperations, three_d_filter_shows_the_processed_range) {
    qor::image &im = add_random(30, 20, 3);
    float lo = 0, hi = 0;
    masked_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), lo, hi);
    script->dialog("3D Round Gaussian Filter").then([&](ui::window &w) {
        auto &d = dynamic_cast<CD3Filter &>(w);
        EXPECT_EQ(d.m_image_min, lo);
        EXPECT_EQ(d.m_image_max, hi);
    });
    op_3d_filter(list);
}

TEST_F(Tarnis_FilterOperations, deblur_reads_the_hundreds_as_the_report) {
    struct deblur_case {
        const char *iterations;
        int run;
        int reports;
    };
    const deblur_case cases[] = {{"100", 0, 1}, {"103", 3, 1}, {"99", 99, 0}, {"3", 3, 0}};
    for (const deblur_case &c : cases) {
        SCOPED_TRACE(c.iterations);
        script->clear_shown();
        script->dialog("Gaussian Filter").set(1427, "4").set(1424, c.iterations);
        expect_direct(op_deblur_1d, [&](qor::image &im) {
            deblur_1d(im.data(), im.bkgr(), im.roi(), im.markers, 4, c.run);
        });
        EXPECT_EQ(timing_reports(), c.reports);
    }
}

TEST_F(Tarnis_FilterOperations, marker_counts_refused_before_the_dialog) {
    struct count_case {
        body_fn body;
        int markers;
        const char *text;
    };
    const char *direction =
        "There Must Be 2/4 Markers for Direction/Tapering\n\n------- STOP -------";
    const char *smear = "There Must Be Not More Than 2 Markers for Smear Direction Set";
    const count_case cases[] = {
        {op_directional_gauss, 3, direction},
        {op_directional_gauss, 0, direction},
        {op_directional_median, 3, direction},
        {op_directional_median, 1, direction},
        {op_deblur_1d, 3, smear},
    };
    for (const count_case &c : cases) {
        SCOPED_TRACE(c.markers);
        list.clear();
        qor::image &im = add_random(20, 10, 2);
        im.markers.clear();
        for (int k = 0; k < c.markers; ++k)
            im.markers.add_xy(2 + k, 3, true, k + 1);
        const qor::image before(im);
        script->clear_shown();
        c.body(list);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, c.text);
        EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
        EXPECT_TRUE(list.snapshot.empty());
    }
    // Up to 2 markers "1D DeBlur" asks for its parameters.
    for (int markers : {0, 1}) {
        list.clear();
        qor::image &im = add_random(20, 10, 2);
        im.markers.clear();
        if (markers)
            im.markers.add_xy(2, 3, true, 1);
        script->dialog("Gaussian Filter").cancel();
        op_deblur_1d(list);
        EXPECT_EQ(script->remaining(), 0u);
    }
}

TEST_F(Tarnis_FilterOperations, filter_threshold_runs_the_filter_driver_with_the_dialog_options) {
    qor::filter_options options;
    options.method_id = 2; // "Gauss"
    options.dx = 5;
    options.dy = 3;
    options.count = 2;
    script->dialog("Filter/Threshold").select(2072, 2).set(2058, "5").set(2059, "3").set(2063, "2");
    expect_direct(op_filter_threshold, [&](qor::image &im) { filter_image(im, options); });

    list.clear();
    list.snapshot.clear();
    qor::image &im = add_random(10, 8, 1);
    const qor::image before(im);
    script->dialog("Filter/Threshold").cancel();
    op_filter_threshold(list);
    EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
    EXPECT_TRUE(list.snapshot.empty());
}

class Tarnis_RangedFilters : public Tarnis_FilterOperations {
  protected:
    // The clipped copy, its smoothed range and the threshold, as the body must
    // find them.
    struct measured {
        float minimum = 0, maximum = 0, t = 0;
        std::string text() const {
            return to_string<float>(minimum) + " " + to_string<float>(maximum) + " " +
                   to_string<float>(t);
        }
    };
    static measured clip_and_measure(qor::image &im, float lo, float hi, float diameter,
                                     float thr) {
        measured m;
        cut_off_intensities(im.data(), im.bkgr(), im.roi(), 1, hi, 1, lo);
        smoothed_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), diameter, m.minimum,
                         m.maximum);
        m.t = (m.maximum - m.minimum) * thr;
        return m;
    }
};

TEST_F(Tarnis_RangedFilters, clip_measure_report_then_filter_by_kind) {
    struct kind_case {
        const char *what;
        int button; // 0: the kind stays the unknown 9
        int kind;
        std::function<void(qor::image &, float)> filter; // (image, threshold)
    };
    // The unknown kind first: every click below leaves a known kind stored.
    const kind_case cases[] = {
        {"unknown kind", 0, 9, [](qor::image &, float) {}},
        {"Wiener", 1599, 1,
         [](qor::image &im, float t) {
             adaptive_wiener_filter(im.data(), im.bkgr(), im.roi(), 7.9f, t);
         }},
        {"Gauss", 1600, 2,
         [](qor::image &im, float) { gauss_filter(im.data(), im.bkgr(), im.roi(), 2, 7.9f); }},
        {"Median 7.9 is 7", 1601, 3,
         [](qor::image &im, float) { median_filter(im.data(), im.bkgr(), im.roi(), 2, 7); }},
        {"3D Fast", 1608, 4,
         [](qor::image &im, float t) {
             round_gauss_filter_3d(im.data(), im.bkgr(), im.roi(), 2, 7.9f, t, true);
         }},
    };
    CRanged_Filters::statics.m_Ranged_Filters_kind = 9;
    for (const kind_case &c : cases) {
        SCOPED_TRACE(c.what);
        script->clear_shown();
        measured m;
        auto &entry = script->dialog("Ranged Filters");
        // The threshold is open to "Wiener" only (and "3D Fast"), the
        // iterations to all other kinds.
        if (c.button)
            entry.click(1599).set(1610, "0.5").click(c.button);
        if (c.button != 1599)
            entry.set(1604, "2");
        entry.set(1593, "50").set(1594, "-40").set(1603, "7.9");
        const float thr = c.button ? 0.5f : 0.1f;
        expect_direct(op_ranged_filters, [&](qor::image &im) {
            m = clip_and_measure(im, -40.0f, 50.0f, 7.9f, thr);
            c.filter(im, m.t);
        });
        EXPECT_EQ(messages(), std::vector<std::string>{m.text()});
        EXPECT_EQ(CRanged_Filters::statics.m_Ranged_Filters_kind, c.kind);
        if (c.button != 1599)
            EXPECT_EQ(CRanged_Filters::statics.m_Ranged_Filters_iter, 2);
        EXPECT_EQ(CRanged_Filters::statics.m_Ranged_Filters_diam, 7.9f);
    }
}

TEST_F(Tarnis_RangedFilters, shows_the_range_and_refuses_an_empty_user_range) {
    qor::image &im = add_random(30, 20, 4);
    const qor::image before(im);
    float lo = 0, hi = 0;
    masked_min_max(im.data_const(), im.bkgr_const(), im.roi_mask(), lo, hi);
    script->dialog("Ranged Filters")
        .then([&](ui::window &w) {
            auto &d = dynamic_cast<CRanged_Filters &>(w);
            EXPECT_EQ(d.m_image_min, lo);
            EXPECT_EQ(d.m_image_max, hi);
            EXPECT_EQ(d.m_Ranged_Filters_min_value, lo);
            EXPECT_EQ(d.m_Ranged_Filters_max_value, hi);
        })
        .set(1593, "10")
        .set(1594, "10");
    op_ranged_filters(list);
    EXPECT_EQ(messages(), std::vector<std::string>{"Minimum Must Be Less Than Maximum!"});
    EXPECT_TRUE(same_bits(im.data_const(), before.data_const()));
    EXPECT_TRUE(list.snapshot.empty());
}

} // namespace
