#pragma once

// Operation dialogs under test: an empty settings store of the test's own, the
// headless script, and the remembered values back at their defaults.
#include "tarnis/dialogs/adaptive_filter_dialogs.h"
#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/background_dialog.h"
#include "tarnis/dialogs/binary_dialogs.h"
#include "tarnis/dialogs/geometry_dialogs.h"
#include "tarnis/dialogs/intensity_dialogs.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pattern_dialogs.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"
#include "tarnis/dialogs/scenario_step_dialogs.h"
#include "tarnis/dialogs/smoothing_dialogs.h"
#include "tarnis/dialogs/statistics_dialogs.h"

#include "daxo/settings.h"
#include "ui/control.h"
#include "varnok_test/settings_lines.h"
#include "varnok_test/temp_folder.h"
#include "varnok_test/ui_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace tarnis_test {

inline void reset_statics() {
    CGauss::statics = {};
    CMedian::statics = {};
    CFF::statics = {};
    CD3Filter::statics = {};
    CAuto_Wiener_filter::statics = {};
    CRanged_Filters::statics = {};
    FlipRot::statics = {};
    CStatStart::statics = {};
    CArithmetic::statics = {};
    CCut_Off::statics = {};
    CFlood::statics = {};
    ecfillup::statics = {};
    CSpread::statics = {};
    CContrast::statics = {};
    CHPEQ::statics = {};
    CAutomarq::statics = {};
    CAutomarp::statics = {};
    CAutomarsc::fixed_markers = 0;
    CRevMarkers::statics = {};
    CFillMark::statics = {};
    CAlignment::statics = {};
    CAlignment::switches = {};
    CBG_Dlg::statics = {};
    CPPStart::statics = {};
    CThinning::statics = {};
    CAutomark::statics = {};
    CAutomarl::statics = {};
    CMending::statics = {};
    CNoise::statics = {};
    CR_sigma_filter::statics = {};
    CSpreading::statics = {};
    CThickening::statics = {};
}

class dialog_test : public testing::Test {
  protected:
    varnok_test::temp_folder home;
    varnok_test::env_guard settings{"VARNOK_HOME", home.path().c_str()};
    varnok_test::ui_script script;

    void SetUp() override { reset_statics(); }
    void TearDown() override { reset_statics(); }

    // The stored text, "absent" when there is none.
    static std::string stored(const std::string &section, const std::string &key) {
        return qor::reg_get_string(section, key, "absent");
    }
    bool nothing_stored() const { return !std::filesystem::exists(home / "settings.ini"); }
    // The texts of the message boxes shown so far.
    std::vector<std::string> messages() { return script.messages(); }
    // The section's "key=value" lines, in the order the settings file holds them.
    std::vector<std::string> stored_lines(const std::string &section) const {
        return varnok_test::section_lines(varnok_test::read_file(home / "settings.ini"), section);
    }
};

// Text, check and enabled flag of every control, to show what a step changed.
using control_state = std::tuple<int, std::string, int, bool>;
inline std::vector<control_state> controls_of(const ui::dialog &d) {
    std::vector<control_state> out;
    for (const auto &c : d.controls())
        out.emplace_back(c->id(), c->text(), c->check(), c->enabled());
    return out;
}

} // namespace tarnis_test
