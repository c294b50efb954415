// End to end: a synthetic paint project opened by path, converted without a
// user and saved; the cards and the grid fields against the scene's truth.
#include "tarnis/pipeline/automatic_convert.h"

#include "tarnis/pipeline/pipeline_frame.h"
#include "tarnis/pipeline/pipeline_state.h"
#include "tarnis/pipeline/project_opening.h"
#include "tarnis/pipeline/save_results.h"

#include "api/field_data.h"
#include "api/field_master.h"
#include "api/settings.h"
#include "daxo/field_data.h"
#include "daxo/image_io.h"
#include "pipeline_fixtures.h"
#include "samples/paint_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

// The default, zero everywhere, is also what a missing field yields: the caller's minimum count
// then fails, and so does its strict rms test, since 0 < 0 is false.
struct accuracy {
    double rms = 0, range = 0;
    int count = 0;
};

// rms of the card against the truth over the inner pixels, and the truth's range there.
accuracy card_accuracy(const qor::image &card, const float_store &truth, const bool_store &inner) {
    // The walk follows the truth's size, so the card has to be at least that large. The error is
    // card minus truth, while the range comes from the truth alone, so a bad card cannot widen its
    // own tolerance.
    accuracy a;
    double lo = 1e300, hi = -1e300, sum = 0;
    for (int y = 0; y < truth.size[1]; ++y)
        for (int x = 0; x < truth.size[0]; ++x) {
            if (!inner(x, y))
                continue;
            const double t = truth(x, y), e = double(card.data_const()(x, y)) - t;
            lo = std::min(lo, t), hi = std::max(hi, t);
            sum += e * e;
            ++a.count;
        }
    // With no inner pixel the sum means nothing. An rms of 1e300 against a range of -2e300 then
    // fails the caller's check instead of passing as a perfect match.
    a.rms = a.count ? std::sqrt(sum / a.count) : 1e300;
    a.range = hi - lo;
    return a;
}

// The same measure for the field on the grid, taken node by node. Only block 0 is read, and its
// values must stand in the order of the truth's nodes.
accuracy node_accuracy(const std::string &field, const std::vector<double> &truth,
                       const samples::scene_truth &scene) {
    accuracy a;
    qor::field_data<double> &grid = qor::get_field_data();
    // The lookup gives a general field, so the cast picks out one of doubles; a missing field or
    // another value type ends as null and returns the empty result.
    auto *f =
        dynamic_cast<qor::Field<double, qor::xyzVec<double>> *>(grid.master.find_field(field));
    if (!f || !f->has_data(0))
        return a;
    double lo = 1e300, hi = -1e300, sum = 0;
    for (std::size_t n = 0; n < truth.size(); ++n) {
        // Nodes lie between pixels, while the inner mask is indexed by whole ones, so each node is
        // judged by its nearest pixel. The bounds are tested before the mask is read.
        const int x = int(std::lround(scene.node_x[n])), y = int(std::lround(scene.node_y[n]));
        if (x < 0 || y < 0 || x >= scene.width || y >= scene.height || !scene.inner(x, y))
            continue;
        const double e = f->blocks[0].data[n] - truth[n];
        lo = std::min(lo, truth[n]), hi = std::max(hi, truth[n]);
        sum += e * e;
        ++a.count;
    }
    a.rms = a.count ? std::sqrt(sum / a.count) : 1e300;
    a.range = hi - lo;
    return a;
}

struct acceptance_case {
    const char *name;
    samples::scene_params params;
};

acceptance_case make_case(const char *name, const char *paint, int calibration, double shift,
                          double distortion) {
    acceptance_case c{name, {}};
    c.params.paint = paint;
    c.params.calibration = calibration;
    c.params.shift_x = shift;
    // The vertical shift differs from the horizontal one, so that swapped axes would show: a shift
    // of 2.0 gives 1.5 here.
    c.params.shift_y = shift * 0.75;
    c.params.corner_distortion = distortion;
    return c;
}

// The opening makes the project's folder current: the test's own comes back.
class ConvertAcceptance : public tarnis_test::pipeline_test {
  protected:
    varnok_test::temp_folder folder;
    // Taken when the fixture is built, before the test body can open a project. TearDown goes back
    // to it before the fixture and its temporary folder are destroyed.
    std::filesystem::path start = std::filesystem::current_path();
    void TearDown() override {
        std::filesystem::current_path(start);
        pipeline_test::TearDown();
    }
};

TEST_F(ConvertAcceptance, cases) {
    const acceptance_case cases[] = {
        make_case("double paint, quadratic calibration", "double", 2, 2.0, 0),
        make_case("single paint, Stern-Volmer, no motion", "single", 1, 0, 0),
        make_case("double paint with lens distortion", "double", 2, 2.0, 3.0),
    };
    for (const acceptance_case &c : cases) {
        SCOPED_TRACE(c.name);
        // HasFailure covers the whole test, not one case. Remembering its state here lets the
        // report be added only by the case that failed first.
        const bool failed_before = HasFailure();
        // The fixture is set up once for all three cases, so each one starts with its own reset.
        tarnis_test::reset_pipeline_ground();
        // The distortion is part of the name because two cases share the paint: the folders are
        // double0, single0 and double3.
        const std::string dir =
            folder.path() + "/" + c.params.paint + std::to_string(int(c.params.corner_distortion));
        const samples::scene_truth truth = samples::make_paint_scene(dir, c.params);
        samples::install_grid_dat_format();
        if (c.params.paint == "single")
            write_int_setting("PTselect", "m_type", 0); // "single" (pressure)

        qor::imagesList list;
        ASSERT_TRUE(bconvert_open_project_file(list, truth.project, false));
        ASSERT_TRUE(bconvert_automatic_convert(list, false));
        bconvert_save_results(list);
        // No dialog; the only boxes are the report and the markers question.
        for (const ui::shown_record &r : script.shown()) {
            EXPECT_EQ(r.kind, ui::shown_kind::message) << r.name;
            // The report's text goes on after its heading, so only the start is compared; the
            // question has to match in full.
            const bool expected =
                r.text == "Overwrite markers?" || r.text.rfind("Dark subtraction: ", 0) == 0;
            EXPECT_TRUE(expected) << r.text;
        }

        // The rows refer to the truth's arrays without copying them, so truth has to outlive them.
        struct card_row {
            const char *name;
            const float_store &truth;
            const std::vector<double> &nodes;
        } rows[] = {{"Pressure", truth.pressure, truth.node_pressure},
                    {"P_Pstat", truth.p_pstat, truth.node_p_pstat},
                    {"Cp", truth.cp, truth.node_cp}};
        for (const card_row &r : rows) {
            SCOPED_TRACE(r.name);
            const qor::image *card = tarnis::project_image(list, r.name);
            ASSERT_NE(card, nullptr);
            const accuracy a = card_accuracy(*card, r.truth, truth.inner);
            // The minimum count keeps a nearly empty inner mask from passing on a handful of
            // pixels.
            EXPECT_GT(a.count, 1000);
            // The allowed error is one percent of the truth's own span, so one limit serves
            // quantities of very different size: a span of 2 allows an rms below 0.02.
            EXPECT_LT(a.rms, 0.01 * a.range) << "rms " << a.rms << " range " << a.range;
            const accuracy n = node_accuracy(r.name, r.nodes, truth);
            EXPECT_GT(n.count, 50);
            EXPECT_LT(n.rms, 0.01 * n.range) << "rms " << n.rms << " range " << n.range;

            // A separate list receives the saved file, so the card read back cannot be confused
            // with the one still in the project's list.
            qor::imagesList back;
            const std::string saved = dir + "/" + c.params.name + "_" + r.name + ".imp";
            ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
            qor::image *read = read_image(back, saved, "", r.name, {}, true);
            ASSERT_NE(read, nullptr);
            EXPECT_TRUE(tarnis_test::same_pixels(*read, *card));
        }
        // What each step found, to tell a wrong step from a wrong check.
        if (HasFailure() && !failed_before)
            ADD_FAILURE() << "the conversion's report:\n" << tarnis::Pipeline.ConvertReport;
    }
}

} // namespace
