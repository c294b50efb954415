#include "tarnis/pipeline/source_corrections.h"

#include "tarnis/operations/operation_frame.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/gauss_filter.h"
#include "algorithms/core/quiet_mode.h"
#include "pipeline_fixtures.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using tarnis_test::pipeline_test;

using tarnis_test::every_name;

using tarnis_test::same_pixels;

struct project {
    qor::imagesList list;
    std::vector<qor::image> before;
    explicit project(std::vector<const char *> names = every_name, int nx = 5, int ny = 4) {
        int seed = 1;
        for (const char *name : names)
            list.add(tarnis_test::make_image(nx, ny, seed++, name, 2).release(), true);
        for (const char *name : names) {
            tarnis::project_image(list, name)->listed = false;
            before.emplace_back(*tarnis::project_image(list, name));
        }
        list.select(0);
    }
    // The names of the images whose values or masks changed, in list order.
    std::string changed() const {
        std::string out;
        for (const qor::image &b : before)
            if (!same_pixels(*tarnis::project_image(list, b.data_const().name.c_str()), b))
                out += (out.empty() ? "" : " ") + b.data_const().name;
        return out;
    }
};

using step_fn = bool (*)(qor::imagesList &, bool);

class Tarnis_SourceCorrections : public pipeline_test {
  protected:
    void SetUp() override {
        pipeline_test::SetUp();
        // Background Work: subtract the value 5 from every pixel.
        CBG_Dlg bg;
        bg.m_check_select = 0;
        bg.m_check_compensate = 1;
        bg.r2 = 1;
        bg.m_2_value = 5;
        bg.write_settings();
    }
};

} // namespace

TEST_F(Tarnis_SourceCorrections, images_touched_per_paint_mode) {
    const std::string sources4 = "wind_off_sens wind_on_sens wind_off_refe wind_on_refe";
    const std::string sens = "wind_off_sens wind_on_sens";
    const std::string cards4 = "Irefe_Isens Pressure P_Pstat Cp";
    struct row {
        const char *what;
        step_fn step;
        std::string dbl, single, tsingle;
    };
    const row rows[] = {
        {"dark", bconvert_dark_subtraction, sources4, sens, sens},
        {"flat", bconvert_flat_field_correction, sources4, sens, sens},
        {"filter", bconvert_filter_sources, sources4, sens, sens},
        {"background", bconvert_background_work, sources4, sens, sens},
        {"filter outputs", bconvert_filter_outputs, cards4, cards4, "Irefe_Isens T"},
        {"thinning", bconvert_foreground_thinning, cards4, cards4, "Irefe_Isens T"},
    };
    for (const row &r : rows)
        for (const auto &[mode, want] : std::map<std::string, std::string>{{"double", r.dbl},
                                                                           {"single", r.single},
                                                                           {"Tsingle", r.tsingle},
                                                                           {"", ""},
                                                                           {"Double", ""}}) {
            SCOPED_TRACE(std::string(r.what) + " / " + mode);
            tarnis::Pipeline.PaintMode = mode;
            project p;
            EXPECT_TRUE(r.step(p.list, false));
            EXPECT_EQ(p.changed(), want);
            // The list flag of the project images is set also without a paint mode.
            EXPECT_TRUE(tarnis::project_image(p.list, "wind_off_sens")->listed);
            EXPECT_TRUE(tarnis::project_image(p.list, "T")->listed);
            EXPECT_FALSE(tarnis::project_image(p.list, "flat_sens")->listed);
            const bool outputs =
                r.step == bconvert_filter_outputs || r.step == bconvert_foreground_thinning;
            EXPECT_EQ(p.list.current_index(), outputs ? 10 : p.list.count() - 1);
        }
}

TEST_F(Tarnis_SourceCorrections, gauss_diameters) {
    struct row {
        step_fn step;
        int diameter;
        float passed;
    };
    tarnis::Pipeline.PaintMode = "single";
    for (const row r :
         {row{bconvert_filter_sources, 5, 5.001f}, row{bconvert_filter_sources, 6, 5.001f},
          row{bconvert_filter_sources, 1, 1.001f}, row{bconvert_filter_sources, 2, 1.001f},
          row{bconvert_filter_outputs, 6, 7.001f}, row{bconvert_filter_outputs, 2, 3.001f}}) {
        const bool outputs = r.step == bconvert_filter_outputs;
        SCOPED_TRACE(std::to_string(r.diameter) + (outputs ? " outputs" : " sources"));
        if (outputs) {
            CGaussFBS d;
            d.m_diameter = r.diameter;
            d.m_iter = 2;
            d.write_settings();
        } else {
            CGaussBS d;
            d.m_diameter = r.diameter;
            d.m_iter = 2;
            d.write_settings();
        }
        // Wide enough that neighbouring diameters give different results.
        project p({"wind_off_sens", "Irefe_Isens"}, 13, 11);
        qor::image &img = *tarnis::project_image(p.list, outputs ? "Irefe_Isens" : "wind_off_sens");
        qor::image want(img), wider(img);
        gauss_filter(want.data(), want.bkgr(), want.roi(), 2, r.passed);
        gauss_filter(wider.data(), wider.bkgr(), wider.roi(), 2, r.passed + 2);
        ASSERT_TRUE(r.step(p.list, false));
        EXPECT_TRUE(same_pixels(img, want));
        EXPECT_FALSE(same_pixels(img, wider));
    }
}

TEST_F(Tarnis_SourceCorrections, cancel_keeps_the_previous_snapshot) {
    tarnis::Pipeline.PaintMode = "double";
    const struct {
        step_fn step;
        const char *dialog;
    } rows[] = {{bconvert_filter_sources, "Gaussian Filter (BConvert Source)"},
                {bconvert_background_work, "BackGround Select/Compensate"},
                {bconvert_filter_outputs, "Gaussian Filter (BConvert Results)"},
                {bconvert_foreground_thinning, "Thinning"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.dialog);
        project p;
        save_undo_snapshot(p.list);
        p.list.snapshot.front()->data()(0, 0) = -7; // marks the earlier snapshot
        script->dialog(r.dialog).cancel();
        EXPECT_FALSE(r.step(p.list, true));
        EXPECT_EQ(p.changed(), "");
        ASSERT_FALSE(p.list.snapshot.empty());
        EXPECT_EQ(p.list.snapshot.front()->data()(0, 0), -7.0f);
        EXPECT_FALSE(tarnis::project_image(p.list, "wind_off_sens")->listed);

        script->dialog(r.dialog).ok();
        EXPECT_TRUE(r.step(p.list, true));
        EXPECT_EQ(p.list.snapshot.front()->data()(0, 0), p.before[0].data()(0, 0));
    }
}

TEST_F(Tarnis_SourceCorrections, dark_frame_of_another_size) {
    tarnis::Pipeline.PaintMode = "single";
    for (const bool quiet : {false, true}) {
        project p({"wind_off_sens", "wind_on_sens", "wind_off_dark_sens", "wind_on_dark_sens"});
        qor::image &dark = *tarnis::project_image(p.list, "wind_off_dark_sens");
        dark.recreate(3, 3);
        dark.data().name = "wind_off_dark_sens";
        p.before[2] = dark;
        script->clear_shown();
        {
            algo::quiet_guard silent(quiet ? 1 : 0);
            EXPECT_TRUE(bconvert_dark_subtraction(p.list, false));
        }
        EXPECT_EQ(messages(),
                  quiet ? std::vector<std::string>{}
                        : std::vector<std::string>{
                              "Images have different dimensions. Procedure is terminated"});
        EXPECT_EQ(p.changed(), "wind_on_sens") << "the other pair goes on";
    }
}

TEST_F(Tarnis_SourceCorrections, thinning_depth) {
    tarnis::Pipeline.PaintMode = "single";
    for (const int depth : {0, 3}) {
        CThinning t;
        t.m_depth = depth;
        t.write_settings();
        project p({"Irefe_Isens", "Pressure"});
        tarnis::project_image(p.list, "Pressure")->fill_background(false);
        p.before[1].fill_background(false);
        EXPECT_TRUE(bconvert_foreground_thinning(p.list, false));
        EXPECT_EQ(p.changed(), depth ? "Irefe_Isens" : "") << depth;
    }
}

TEST_F(Tarnis_SourceCorrections, remembered_values_out_of_range_refuse) {
    tarnis::Pipeline.PaintMode = "double";
    CGaussBS d;
    d.m_diameter = 0;
    d.write_settings();
    project p;
    varnok_test::log_capture log;
    EXPECT_FALSE(bconvert_filter_sources(p.list, false));
    EXPECT_EQ(p.changed(), "");
    EXPECT_FALSE(tarnis::project_image(p.list, "wind_off_sens")->listed);
    const std::vector<std::string> w = log.texts(2);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("Filtering"), std::string::npos);
    // The range message as an error: a run without a window fails there.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(w[0].find(messages()[0]), std::string::npos) << w[0];
    EXPECT_EQ(script.shown().back().type & ui::MB_ICONMASK, ui::MB_ICONERROR);
}

TEST_F(Tarnis_SourceCorrections, result_steps_without_cards_select_the_last_image) {
    tarnis::Pipeline.PaintMode = "double";
    project p({"wind_off_sens", "wind_on_sens", "flat_sens"});
    EXPECT_TRUE(bconvert_filter_outputs(p.list, false));
    EXPECT_EQ(p.changed(), "");
    EXPECT_EQ(p.list.current_index(), 2);
}
