#include "tarnis/pipeline/source_alignment.h"

#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/pipeline/pipeline_frame.h"

#include "algorithms/core/quiet_mode.h"
#include "pipeline_fixtures.h"
#include "spot_fixtures.h"
#include "ui/types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarnis::Pipeline;
using tarnis_test::same_pixels;

const char *const link_failed = "Link Alignment Failed. Try Another Parameters.";

// The four source images, the moving ones shifted against wind_off_sens.
struct sources {
    qor::imagesList list;
    std::vector<qor::image> before;
    explicit sources(double shift = 1) {
        list.add(tarnis_test::spotted("wind_off_sens").release(), true);
        list.add(tarnis_test::spotted("wind_on_sens", shift, 0).release(), true);
        list.add(tarnis_test::spotted("wind_off_refe", 0, shift).release(), true);
        list.add(tarnis_test::spotted("wind_on_refe", shift, shift).release(), true);
        for (int k = 0; k < list.count(); ++k) {
            list.at(k)->listed = false;
            before.emplace_back(*list.at(k));
        }
        list.select(0);
    }
    // The images whose values or masks changed, in list order.
    std::string changed() const {
        std::string out;
        for (int k = 0; k < list.count(); ++k)
            if (!same_pixels(*list.at(k), before[std::size_t(k)]))
                out += (out.empty() ? "" : " ") + list.at(k)->data_const().name;
        return out;
    }
};

class Tarnis_SourceAlignment : public tarnis_test::pipeline_test {
  protected:
    void SetUp() override {
        pipeline_test::SetUp();
        Pipeline.PaintMode = "double";
    }
    static void store(int fixed, int nfixnumber, int window, int info, int immediate = 0,
                      int micro = 0, int law = 1) {
        CAlignment a;
        a.rtype = law;
        a.m_no_trans = 1;
        a.pnumber = 3;
        a.m_fixed = fixed;
        a.nfixnumber = nfixnumber;
        a.m_nsquare = window;
        a.m_info = info;
        a.m_immediate = immediate;
        a.m_micro = micro;
        a.write_settings();
    }
};

} // namespace

TEST_F(Tarnis_SourceAlignment, fixed_markers_and_show_info) {
    // A law that refuses the search: only pairing by position aligns.
    const struct {
        int fixed, nfixnumber, info, quiet;
        bool aligned, told;
    } rows[] = {
        {1, 0, 1, 0, true, false},  {1, 2, 1, 0, true, false},  {0, 0, 1, 0, false, true},
        {0, 0, 0, 0, false, false}, {0, 0, 1, 1, false, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.fixed << r.nfixnumber << r.info << r.quiet);
        Pipeline.PaintMode = "single";
        store(r.fixed, r.nfixnumber, 9, r.info, 0, 0, 3);
        sources s;
        script->clear_shown();
        {
            algo::quiet_guard before(r.quiet);
            EXPECT_TRUE(bconvert_align_images(s.list, false));
            EXPECT_EQ(quiet_mode, r.quiet) << "restored";
        }
        EXPECT_EQ(s.changed(), r.aligned ? "wind_on_sens" : "");
        EXPECT_EQ(messages(),
                  r.told ? std::vector<std::string>{link_failed} : std::vector<std::string>{});
        EXPECT_EQ(CAlignment::statics.nfixnumber, r.nfixnumber) << "remembered";
    }
}

TEST_F(Tarnis_SourceAlignment, rejected_result) {
    store(1, 0, 9, 1, 1);
    const struct {
        int second_answer, terminate_answer;
        bool result;
    } rows[] = {{ui::IDNO, ui::IDYES, false}, {ui::IDNO, ui::IDNO, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.result);
        sources s;
        script->answer(ui::IDYES);          // the first pair's report
        script->answer(r.second_answer);    // the second's
        script->answer(r.terminate_answer); // "Are you sure?"
        script->answer(ui::IDYES);          // the third pair's report, when asked
        EXPECT_EQ(bconvert_align_images(s.list, false), r.result);
        EXPECT_EQ(s.changed(), r.result ? "wind_on_sens wind_off_refe" : "wind_on_sens");
        EXPECT_EQ(s.list.at(0)->listed, r.result);
        EXPECT_EQ(s.list.current_index(), r.result ? 3 : 0);
        script->clear();
    }
}

TEST_F(Tarnis_SourceAlignment, micro_alignment_leaves_the_reference) {
    store(0, 0, 9, 1, 0, 1);
    sources s;
    EXPECT_TRUE(bconvert_align_images(s.list, false));
    EXPECT_EQ(s.changed(), "wind_on_sens wind_off_refe wind_on_refe");
}

TEST_F(Tarnis_SourceAlignment, shown_dialog_takes_the_remembered_switches) {
    CAlignment::switches = {0, 1};
    CAlignment::statics.pnumber = 3; // a cubic needs more than three rows of markers
    script->dialog("Image Alignment").then([](ui::window &w) {
        auto &d = static_cast<CAlignment &>(w);
        EXPECT_EQ(d.m_immediate, 0);
        EXPECT_EQ(d.m_no_trans, 1);
    });
    sources s;
    EXPECT_TRUE(bconvert_align_images(s.list, true));
    EXPECT_FALSE(s.list.snapshot.empty());
    EXPECT_EQ(s.changed(), "wind_on_sens wind_off_refe wind_on_refe");
}
