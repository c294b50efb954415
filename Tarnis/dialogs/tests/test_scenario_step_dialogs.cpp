// The automatic convert's step dialogs: range ends, first-use values and keys.
#include "tarnis/dialogs/scenario_step_dialogs.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarnis_test::make;
using tarnis_test::range_case;

// Tables drive three small dialogs through shared checks, and each row carries a maker that builds
// its dialog. The first test tries texts at the ends of the ranges, the second compares the
// opening texts and the lines stored by OK. CThinning differs from the Gaussian pair in that it
// opens with a static last-used depth, which the second test sets beforehand and puts back at the
// end.
const std::string bs = "Gaussian Filter (BConvert Source)";
const std::string fbs = "Gaussian Filter (BConvert Results)";
const std::string thinning = "Thinning";
const std::string iterations = "Please enter an integer between 1 and 1000.";
const std::string diameter = "Please enter an integer between 1 and 999.";
const std::string depth = "Please enter an integer between 0 and 1024.";

using Tarnis_ScenarioStepDialogs = tarnis_test::dialog_test;

TEST_F(Tarnis_ScenarioStepDialogs, ranges) {
    // An empty message means the text is accepted. Depth may be 0, while a diameter of 0 is
    // refused.
    const range_case cases[] = {
        {make<CGaussBS>(), bs, 2162, "1000", ""},
        {make<CGaussBS>(), bs, 2162, "1001", iterations},
        {make<CGaussBS>(), bs, 2161, "1000", diameter},
        {make<CGaussFBS>(), fbs, 2164, "1000", ""},
        {make<CGaussFBS>(), fbs, 2164, "1001", iterations},
        {make<CGaussFBS>(), fbs, 2163, "0", diameter},
        {make<CThinning>(), thinning, 1428, "0", ""},
        {make<CThinning>(), thinning, 1428, "1024", ""},
        {make<CThinning>(), thinning, 1428, "1025", depth},
    };
    for (const range_case &c : cases) {
        SCOPED_TRACE(c.caption + " " + c.text);
        tarnis_test::check_range(script, c);
    }
}

// First use shows the defaults (the thinning its last-used depth); OK stores
// under each class's section.
TEST_F(Tarnis_ScenarioStepDialogs, defaults_and_keys) {
    // Set before any dialog is built. Since 12 is not the default of 10, seeing it proves that the
    // static value was used.
    CThinning::statics.m_depth = 12;
    struct key_case {
        tarnis_test::maker dialog;
        std::string caption, section;
        std::vector<std::pair<int, std::string>> shown;
        std::vector<std::string> lines;
    };
    const key_case cases[] = {
        {make<CGaussBS>(), bs, "GaussBS", {{2161, "3"}, {2162, "1"}}, {"m_diameter=3", "m_iter=1"}},
        {make<CGaussFBS>(),
         fbs,
         "GaussFBS",
         {{2163, "3"}, {2164, "1"}},
         {"m_diameter=3", "m_iter=1"}},
        {make<CThinning>(), thinning, "Thinning", {{1428, "12"}}, {"m_depth=12"}},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        script->dialog(c.caption)
            .then([&](ui::window &) {
                for (const auto &[id, text] : c.shown)
                    EXPECT_EQ(d->get_item_text(id), text) << id;
            })
            .ok();
        EXPECT_EQ(d->do_modal(), ui::IDOK);
        EXPECT_EQ(stored_lines(c.section), c.lines);
    }
    // The constructor alone takes over the last-used depth, without the dialog being opened.
    EXPECT_EQ(CThinning().m_depth, 12);
    // Restores the default, so that 12 does not reach tests that run later in the same process.
    CThinning::statics = {};
    EXPECT_EQ(CThinning().m_depth, 10);
}

} // namespace
