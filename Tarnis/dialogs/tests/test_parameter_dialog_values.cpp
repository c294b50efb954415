// The values of the edge-preserving, adaptive, enhancement, pattern, binary
// mask and precise marker search dialogs, headless: first values, the stored
// keys and their order, range ends, number texts and last-used values.
#include "tarnis/dialogs/adaptive_filter_dialogs.h"
#include "tarnis/dialogs/binary_dialogs.h"
#include "tarnis/dialogs/edge_preserving_dialogs.h"
#include "tarnis/dialogs/enhancement_dialogs.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pattern_dialogs.h"

#include "dialog_checks.h"
#include "ui/data_exchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarnis_test::make;
using tarnis_test::maker;
using ui::IDCANCEL;
using ui::IDOK;

using texts = std::vector<std::pair<int, std::string>>;

using Tarnis_ParameterDialogValues = tarnis_test::dialog_test;

// The ids of the check boxes and radio buttons that are checked.
std::set<int> checked_of(const ui::dialog &d) {
    // A set keeps the ids sorted and unique, so the result can be compared with an expected set
    // whatever order the dialog created its controls in.
    std::set<int> out;
    // The kind test comes first, so edits, push buttons and other controls never have check()
    // called on them.
    for (const auto &c : d.controls())
        if ((c->kind() == ui::control_kind::radio || c->kind() == ui::control_kind::check_box) &&
            c->check())
            out.insert(c->id());
    // Empty when the dialog has no such controls or none of them is checked; the table rows below
    // that leave out their checked set rely on that.
    return out;
}

// One dialog's expected look before anything has been stored. A row that gives no checked set
// demands that nothing at all is checked, since the whole set is compared and an unexpected check
// fails too.
struct first_values {
    maker dialog;
    std::string caption;
    texts shown; // every edit's text
    std::set<int> checked = {};
};

// Opens each dialog modally, reads its controls from a scripted step while it is up, then cancels.
// Nothing is typed, so the texts come from the members' first values after one trip through the
// exchange.
TEST_F(Tarnis_ParameterDialogValues, nothing_stored_shows_the_defaults) {
    // Showing a value does not check its range: several defaults here lie outside the range that
    // OK enforces, such as 0 in edit 1853, whose lower end is 0.1. These are the ones that the
    // refusal test further down expects to be rejected.
    const std::vector<first_values> cases = {
        {make<CACWM>(), "Adaptive Center Weighted Median", {{2086, "3"}, {2090, "0.5"}}},
        {make<CADUM>(),
         "Adaptive UnSharp Masking",
         {{2117, "3"},
          {2121, "10"},
          {2130, "2"},
          {2132, "2"},
          {2134, "2"},
          {2137, "0.5"},
          {2139, "1"},
          {2141, "0.5"},
          {2146, "0"},
          {2147, "0"}},
         {2128}},
        {make<CAlpha_Trimmed>(),
         "Alpha-Trimmed Circle Filter with Gauss Kernel ",
         {{1628, "0.5"}, {1632, "1"}, {1630, "5"}}},
        {make<CAutomark>(), "AutoMark Precise", {{1433, "1"}, {1431, "4"}, {1439, "3"}}, {1430}},
        {make<CAutomarl>(),
         "Markers Search by Limited Marker's Number",
         {{1461, "5"}, {1508, "10"}},
         {1467}},
        {make<CCanny>(), "Canny Gradient Contour Operator", {{2110, "5"}, {2122, "1"}}},
        {make<CConSm>(), "Conservative Smoothing", {{2092, "3"}, {2093, "1"}, {2095, "1"}}},
        {make<CCPI>(),
         "SubDivided Filter (Iterative Based)",
         {{1641, "1"}, {1645, "0.001"}, {1639, "5"}}},
        {make<CDDP>(),
         "Digital Dynamic Development Process",
         {{2014, "3"}, {2019, "1"}, {2022, "0"}, {2024, "0"}, {2026, "1"}, {2028, "0"}},
         {2013, 2010, 2032, 2036}},
        {make<CDiffIs>(),
         "Probabilistic NonLinear Diffusion Filter",
         {{1912, "5"}, {1914, "1"}, {1916, "1"}},
         {1919}},
        {make<CDistCirc>(),
         "UniModal Circular Disturbance",
         {{1823, "0"},
          {1817, "0"},
          {1819, "0"},
          {1776, "0"},
          {1813, "0"},
          {1815, "0"},
          {1821, "0"}}},
        {make<CDistPlane>(),
         "UniModal Plane Disturbance",
         {{1774, "0"}, {1768, "0"}, {1770, "0"}, {1764, "0"}, {1766, "0"}, {1772, "0"}}},
        {make<CGaussShape>(),
         "Draw Gauss Shape / Circle",
         {{1855, "0"}, {1849, "0"}, {1851, "0"}, {1853, "0"}, {1845, "0"}, {1847, "0"}}},
        {make<CGradSm>(),
         "Gradient Adaptive Smoothing Filter",
         {{1921, "3"}, {1925, "1"}, {1931, "1"}, {1933, "0"}, {1935, "1"}},
         {1929}},
        {make<CKuw>(), "Kuwahara Filter", {{2097, "3"}, {2098, "1"}}},
        {make<CKuwXX>(),
         "Kuwahara Symmetric Filter",
         {{2101, "5"}, {2105, "3"}, {2102, "1"}},
         {2108}},
        {make<CLLMMS>(),
         "Local Linear Minimum Mean Squared Filter",
         {{1877, "3"}, {1881, "10"}, {1885, "1"}}},
        {make<CLoCon>(),
         "Local Contrast Adaptive enhancement",
         {{2080, "1"}, {2076, "9"}, {2078, "3"}},
         {2084}},
        {make<CMBoard>(),
         "Morphological Border Preserving Filter",
         {{1863, "3"}, {1865, "1"}},
         {1869}},
        {make<CMending>(), "Binary Mending (Linear Connectivity)", {{1580, "5"}, {1579, "5"}}},
        {make<CMinDisp>(),
         "Vector Minimum Dispersion Filter",
         {{1888, "3"}, {1889, "1"}, {1890, "10"}}},
        {make<CMSAM>(),
         "Morphological Signal Adaptive Median Filter (MSAM)",
         {{1937, "0"},
          {1939, "0"},
          {1941, "3"},
          {1943, "11"},
          {1947, "0.5"},
          {1949, "1"},
          {1957, "0.6"}},
         {1953}},
        {make<CNoise>(),
         "Image Contamination by Noise Composer",
         {{1522, "0"},
          {1528, "0"},
          {1523, "0"},
          {1524, "0"},
          {1525, "0"},
          {1516, "0"},
          {1517, "0"},
          {1518, "0"},
          {1520, "0"},
          {1526, "1"},
          {1527, "0"}}},
        {make<COver>(),
         "Border Management Blur",
         {{1977, "3"}, {1980, "3"}, {1983, "0.5"}, {1996, "0"}},
         {1986, 1994, 1999}},
        {make<CR_sigma_filter>(), "R-Sigma Filter", {{1622, "1"}, {1618, "5"}, {1620, "1"}}},
        {make<CRanged>(), "Gaussian Ranged Median Filter", {{1959, "3"}, {1961, "1"}, {1963, "1"}}},
        {make<CRetinae>(),
         "Retinae Gradient Contour",
         {{1874, "5"}, {1876, "3"}, {1880, "1"}, {1884, "1"}}},
        {make<CSoftFocus>(), "Soft Focus (Adaptive) Filter", {{1859, "0"}, {1856, "0"}}},
        {make<CSpreading>(), "Binary 4/8 Connectivity Spreading", {{1586, "1"}}, {1583}},
        {make<CThickening>(), "Binary 4-Connectivity Filling", {{1577, "3"}}},
        {make<CVanGogh>(),
         "Van Gogh (Stroke Gradient Contour) Filter",
         {{1897, "3"}, {1895, "5"}, {1899, "5"}, {1910, "0.5"}},
         {1902, 1905}},
    };
    // Every row gets its own dialog object, and since each run is cancelled no row can hand stored
    // values to the next.
    for (const first_values &c : cases) {
        // All rows share the same expectations below, so the caption is what tells in a failure
        // report which dialog was wrong.
        SCOPED_TRACE(c.caption);
        // The dialog must stay alive until do_modal has returned, because the scripted step reads
        // its controls through this pointer.
        auto d = c.dialog();
        // Filled by the scripted step and compared after the dialog has closed. They are declared
        // outside the lambda because it captures them by reference.
        texts shown;
        std::set<int> checked;
        // The script has to be in place before do_modal, which returns only once the dialog has
        // been answered. The step comes before cancel, so it still sees the controls as the user
        // would.
        script->dialog(c.caption)
            .then([&](ui::window &) {
                // The ids are taken from the expected row, so both lists have the same length and
                // order and can differ only in a text. An edit that is missing from the row is
                // therefore not noticed here, and a new edit needs its own entry.
                for (const auto &[id, text] : c.shown)
                    shown.emplace_back(id, d->get_item_text(id));
                // Unlike the texts, this looks at all of the dialog's controls, so a check box or
                // radio button added with a checked default fails until the row names it.
                checked = checked_of(*d);
            })
            .cancel();
        // The comparisons come after the modal run, because the two containers are still empty
        // before the scripted step has run.
        EXPECT_EQ(d->do_modal(), IDCANCEL);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(checked, c.checked);
    }
    // One check after the loop covers all rows: a Cancel that wrote settings for any of the
    // dialogs would still show here.
    EXPECT_TRUE(nothing_stored());
}

// The five switches of "Canny Gradient Contour Operator" have no default of
// their own; they start unset, so a first OK stores 0 for each.
TEST_F(Tarnis_ParameterDialogValues, regression_canny_switches_start_at_zero) {
    // This object is never opened, so the values come from construction alone and not from the
    // exchange or from stored settings.
    const CCanny unshown;
    // Reading the members directly catches an uninitialised one even where a dialog run would
    // happen to turn it into a plausible value.
    for (int v :
         {unshown.m_filt, unshown.m_nograd, unshown.m_nituse, unshown.m_weak, unshown.m_link})
        EXPECT_EQ(v, 0);
    // A second, fresh object goes through the modal run. OK is pressed with no clicks before it,
    // so what is stored is exactly what the switches started with.
    CCanny d;
    script->dialog("Canny Gradient Contour Operator").ok();
    EXPECT_EQ(d.do_modal(), IDOK);
    // The key is streamed into the message because the five checks share one line and the compared
    // texts are the same for all of them.
    for (const char *key : {"m_filt", "m_nograd", "m_nituse", "m_weak", "m_link"})
        EXPECT_EQ(stored("Canny", key), "0") << key;
}

// One dialog's expected settings after OK. In these rows the section is the class name without its
// leading C, so CR_sigma_filter stores under R_sigma_filter.
struct stored_keys {
    maker dialog;
    std::string caption;
    std::string section;
    std::vector<std::string> lines; // the section after OK, in file order
    texts typed = {};               // where the defaults would refuse OK
};

// OK stores every stored member in the key order, with a decimal comma;
// display members and the pulse values never.
TEST_F(Tarnis_ParameterDialogValues, ok_stores_the_keys_in_order) {
    // Typed texts use a decimal point and the file a comma: 12.5 typed into 1853 is expected as
    // m_d=12,5. Most typed rows replace a default that OK would refuse. CMSAM differs: -2.5 and 7
    // go into 1937 and 1939, which accept any number, to show that they reach no key even when
    // they are not 0.
    const std::vector<stored_keys> cases = {
        {make<CACWM>(), "Adaptive Center Weighted Median", "ACWM", {"m_nl=3", "m_weight=0,5"}},
        {make<CADUM>(),
         "Adaptive UnSharp Masking",
         "ADUM",
         {"m_nl2=3", "m_scale=10", "m_gtype=3", "m_ml2=2", "m_dl2=2", "m_gl2=2", "m_reject=0,5",
          "m_cont=1", "m_fadepos=0,5"}},
        {make<CAlpha_Trimmed>(),
         "Alpha-Trimmed Circle Filter with Gauss Kernel ",
         "Alpha_Trimmed",
         {"m_alpha=0,5", "m_rl=5", "m_iter=1"}},
        {make<CAutomark>(),
         "AutoMark Precise",
         "Automark",
         {"m_is=1", "m_scale=4", "m_hsq=3", "pos_neg=-1", "regime=1"}},
        {make<CAutomarl>(),
         "Markers Search by Limited Marker's Number",
         "Automarl",
         {"m_bmr=5", "m_limit=10", "pos_neg=-1"}},
        {make<CCanny>(),
         "Canny Gradient Contour Operator",
         "Canny",
         {"m_nl=5", "m_filt=0", "m_nograd=0", "m_nituse=0", "m_reject=1", "m_weak=0", "m_link=0"}},
        {make<CConSm>(), "Conservative Smoothing", "ConSm", {"m_nl=3", "m_width=1", "m_iter=1"}},
        {make<CCPI>(),
         "SubDivided Filter (Iterative Based)",
         "CPI",
         {"m_flag=0", "m_iter=1", "m_ratio=0,001", "m_rl=5"}},
        {make<CDDP>(),
         "Digital Dynamic Development Process",
         "DDP",
         {"m_inorm=0", "m_ifilter=1", "m_contrast=0", "m_fix=0", "m_onorm=0", "m_nl=3", "m_c=1",
          "m_a=0", "m_b=0", "m_s=1", "m_d=0", "imodeq=0", "ifixmax=1", "opol=1"}},
        {make<CDiffIs>(),
         "Probabilistic NonLinear Diffusion Filter",
         "DiffIs",
         {"m_nl=5", "m_iter=1", "m_scsp=1", "kind=1"}},
        {make<CDistCirc>(),
         "UniModal Circular Disturbance",
         "DistCirc",
         {"m_amp=0", "m_cx=0", "m_cy=0", "m_fr=0,5", "m_phi0=0"},
         {{1776, "0.5"}}},
        {make<CDistPlane>(),
         "UniModal Plane Disturbance",
         "DistPlane",
         {"m_amp=0", "m_fx=2", "m_fy=0,25", "m_phi0=0"},
         {{1768, "2"}, {1770, "0.25"}}},
        {make<CGaussShape>(),
         "Draw Gauss Shape / Circle",
         "GaussShape",
         {"m_d=12,5", "m_amp=-3", "m_cx=0", "m_cy=0"},
         {{1853, "12.5"}, {1855, "-3"}}},
        {make<CGradSm>(),
         "Gradient Adaptive Smoothing Filter",
         "GradSm",
         {"m_nl=3", "m_iter=1", "m_power=1", "m_im=0", "m_fade=1", "ips=1"}},
        {make<CKuw>(), "Kuwahara Filter", "Kuw", {"m_nl=3", "m_iter=1"}},
        {make<CKuwXX>(),
         "Kuwahara Symmetric Filter",
         "KuwXX",
         {"m_nl=5", "m_nm=3", "m_iter=1", "m_mod=0"}},
        {make<CLLMMS>(),
         "Local Linear Minimum Mean Squared Filter",
         "LLMMS",
         {"m_nl=3", "m_iter=10", "m_r=1"}},
        {make<CLoCon>(),
         "Local Contrast Adaptive enhancement",
         "LoCon",
         {"m_nl=9", "m_th=3", "m_funct=1", "m_gamma=1"}},
        {make<CMBoard>(),
         "Morphological Border Preserving Filter",
         "MBoard",
         {"m_nl=3", "m_iter=1", "m_sq=0", "m_xp=0", "kind=2"}},
        {make<CMending>(),
         "Binary Mending (Linear Connectivity)",
         "Mending",
         {"m_Mending_maxiter=5", "m_Mending_length=5"}},
        {make<CMinDisp>(),
         "Vector Minimum Dispersion Filter",
         "MinDisp",
         {"m_nl=5", "m_iter=1", "m_ng=10"},
         {{1888, "5"}}},
        {make<CMSAM>(),
         "Morphological Signal Adaptive Median Filter (MSAM)",
         "MSAM",
         {"m_fade=0", "m_nl=3", "m_nlmax=11", "m_alpha=0,5", "m_beta=1", "m_bt=0,6", "kind=1"},
         {{1937, "-2.5"}, {1939, "7"}}},
        {make<CNoise>(),
         "Image Contamination by Noise Composer",
         "Noise",
         {"m_c_a=0", "m_c_d=0", "m_c_m=0", "m_e_a=0", "m_e_m=0", "m_f_a=0", "m_f_m=0", "m_n_a=0",
          "m_n_m=0", "m_ratio=1", "m_rl=0"}},
        {make<COver>(),
         "Border Management Blur",
         "Over",
         {"m_nl=3", "m_pref=0", "m_npf=3", "m_alpha=0,5", "m_enhan=0", "emode=1", "kind=1",
          "m_over=0", "ish=0"}},
        {make<CR_sigma_filter>(),
         "R-Sigma Filter",
         "R_sigma_filter",
         {"m_iter=1", "m_lx=5", "m_Rs=1"}},
        {make<CRanged>(),
         "Gaussian Ranged Median Filter",
         "Ranged",
         {"m_nl=3", "m_iter=1", "m_scale=1"}},
        {make<CRetinae>(),
         "Retinae Gradient Contour",
         "Retinae",
         {"m_db=5", "m_ds=3", "m_rej=1", "m_val=1"}},
        {make<CSoftFocus>(),
         "Soft Focus (Adaptive) Filter",
         "SoftFocus",
         {"m_diameter=7", "m_fade=0"},
         {{1856, "7"}}},
        {make<CSpreading>(),
         "Binary 4/8 Connectivity Spreading",
         "Spreading",
         {"m_Spreading_radius=1", "m_Spreading_connect=4"}},
        {make<CThickening>(),
         "Binary 4-Connectivity Filling",
         "Thickening",
         {"m_Thickening_radius=3"}},
        {make<CVanGogh>(),
         "Van Gogh (Stroke Gradient Contour) Filter",
         "VanGogh",
         {"m_iat=0", "m_ithick=3", "m_maxlen=5", "m_ng=5", "m_ratio=0,5", "liner=0", "ifr=0"}},
    };
    // The rows share one settings file, but each reads back only its own section, so the file need
    // not be removed between them.
    for (const stored_keys &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        // Kept as a reference because the steps are appended to this same script entry one after
        // another, and their number depends on the row.
        auto &entry = script->dialog(c.caption);
        // The texts must be queued before OK. For most rows the list is empty and the dialog is
        // confirmed exactly as it opened.
        for (const auto &[id, text] : c.typed)
            entry.set(id, text);
        entry.ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        // Comparing the whole list checks names, values and order together, so an extra key, a
        // missing key or two swapped keys all fail.
        EXPECT_EQ(stored_lines(c.section), c.lines);
    }
    // A refused OK would have raised a message box; none may have appeared in any row, which
    // proves the typed texts were accepted at the first try.
    EXPECT_TRUE(messages().empty());
}

// Defaults outside their ranges: OK is refused at each in the exchange order
// (message, focus, dialog open, nothing stored) until a valid value is typed.
TEST_F(Tarnis_ParameterDialogValues, defaults_out_of_range_refuse_ok_until_corrected) {
    // One expected refusal: the edit that gets the focus, the exact message, and a text that lets
    // the next OK get past this edit.
    struct refusal {
        int id;
        std::string message;
        std::string valid;
    };
    // The refusals must be listed in the order in which the exchange visits the edits, because
    // each OK stops at the first bad one.
    struct refused_case {
        maker dialog;
        std::string caption;
        std::vector<refusal> refusals;
    };
    // Shared by three frequency edits. The bounds appear in the short form 1e-06 and 1e+06, so the
    // typed corrections 0.000001 and 1000000 are the two ends themselves and must be accepted.
    const std::string frequency = "Please enter a number between 1e-06 and 1e+06.";
    // CDistPlane shows the sequence: both edits start at 0, so the first OK stops at 1768. With
    // 0.5 typed there, the second OK passes it and stops at 1770. With 1000000 typed there, the
    // third OK closes the dialog.
    const std::vector<refused_case> cases = {
        {make<CDistCirc>(), "UniModal Circular Disturbance", {{1776, frequency, "0.000001"}}},
        {make<CDistPlane>(),
         "UniModal Plane Disturbance",
         {{1768, frequency, "0.5"}, {1770, frequency, "1000000"}}},
        {make<CGaussShape>(),
         "Draw Gauss Shape / Circle",
         {{1853, "Please enter a number between 0.1 and 1e+06.", "0.1"}}},
        {make<CMinDisp>(),
         "Vector Minimum Dispersion Filter",
         {{1888, "Please enter an integer between 5 and 99.", "5"}}},
        {make<CSoftFocus>(),
         "Soft Focus (Adaptive) Filter",
         {{1856, "Please enter an integer between 3 and 999.", "3"}}},
    };
    // A row with n refusals presses OK n + 1 times: once for each refusal and once more to leave
    // the dialog.
    for (const refused_case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto d = c.dialog();
        // Both lists gain one entry per refusal, so their lengths also show that each scripted
        // step really ran.
        std::vector<int> focus;
        std::vector<bool> stored_meanwhile;
        auto &entry = script->dialog(c.caption);
        for (const refusal &r : c.refusals) {
            // The answer to the message box is queued ahead of the OK that raises it, since the
            // box has to be dismissed before the dialog's next step can run.
            script->answer(IDOK, r.message);
            // The step between OK and the correction sees the dialog as the refusal left it.
            // Typing the valid text first would hide which edit was refused.
            entry.ok()
                .then([&](ui::window &) {
                    // The focus is read after the box has gone, so it shows where the user would
                    // continue typing.
                    focus.push_back(d->focus_item());
                    // Records true if anything was written in spite of the refusal, including
                    // values of edits that had already passed their check.
                    stored_meanwhile.push_back(!nothing_stored());
                })
                .set(r.id, r.valid);
        }
        // By now each bad default has been corrected, so this OK is the one that must be accepted
        // and end do_modal with IDOK.
        entry.ok();
        EXPECT_EQ(d->do_modal(), IDOK);
        std::vector<int> expected;
        // Taken from the table in its order, so the comparison below checks the order of the
        // refusals as well as the ids.
        for (const refusal &r : c.refusals)
            expected.push_back(r.id);
        EXPECT_EQ(focus, expected);
        // One false is expected per refusal; a step that did not run makes the list too short and
        // fails as well.
        EXPECT_EQ(stored_meanwhile, std::vector<bool>(c.refusals.size(), false));
        // Shows that the earlier absence of settings was due to the refusals, as the accepted OK
        // does write them.
        EXPECT_FALSE(nothing_stored());
        // The next row must start with nothing stored. Otherwise this row's settings would make
        // its stored_meanwhile entries true although its own OK was refused.
        std::filesystem::remove(home / "settings.ini");
    }
}

// One edit's range: its type and bounds as the exchange checks them, and what
// must happen first (a switch that enables it, texts where the defaults would
// refuse OK).
struct bounds {
    // The members are filled by position in the table, so their order matters. Rows of type n that
    // need texts first must still write zeros for lo, hi and click to reach the last member.
    maker dialog;
    std::string caption;
    int id;
    char type; // 'i' int, 'f' float, 'd' double, 'n' a float without range
    double lo = 0, hi = 0;
    int click = 0;
    texts before = {};
};

// Nine significant digits are enough to tell any two neighbouring floats apart, so the text reads
// back as the same float. The next float above 1 becomes 1.00000012; with the default six digits
// it would print as 1 and count as inside the range.
std::string float_text(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

// The same for double, which needs 17 significant digits: the next double below 0.01 prints as
// 0.0099999999999999985 and does not round back to the end.
std::string double_text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Each end accepted, the next value outside refused with the exchange's own
// message; an unranged edit takes any number.
std::vector<tarnis_test::range_case> ends_of(const bounds &b) {
    // Fills in what all cases of one edit have in common, leaving the text and the outcome. An
    // empty message stands for a text that OK must accept.
    const auto row = [&](const std::string &text, const std::string &message) {
        return tarnis_test::range_case{b.dialog, b.caption, b.id, text, message, b.click, b.before};
    };
    // Serves only as the direction in which nextafter steps; infinity itself is never typed.
    const double inf = std::numeric_limits<double>::infinity();
    switch (b.type) {
    // The neighbours of an integer range are one away. For 3 to 99, the texts 3 and 99 are
    // accepted, while 2 and 100 are refused with the same message.
    case 'i': {
        const int lo = int(b.lo), hi = int(b.hi);
        const std::string m = ui::text_integer_between(lo, hi);
        return {row(std::to_string(lo), ""), row(std::to_string(hi), ""),
                row(std::to_string(lo - 1), m), row(std::to_string(hi + 1), m)};
    }
    // The bounds are narrowed first, so the step is one float wide. The casts on infinity keep
    // nextafter in float; a double argument would give a double step, too small to survive nine
    // digits. For 0 to 1 the refused texts are -1.40129846e-45 and 1.00000012.
    case 'f': {
        const float lo = float(b.lo), hi = float(b.hi);
        const std::string m = ui::text_number_between(lo, hi);
        return {row(float_text(lo), ""), row(float_text(hi), ""),
                row(float_text(std::nextafter(lo, -float(inf))), m),
                row(float_text(std::nextafter(hi, float(inf))), m)};
    }
    // Steps by one double, a far smaller distance than in the float case. If such an edit were
    // read as a float, the text just outside would round to the end and be accepted, so this case
    // also guards the width of the type.
    case 'd': {
        const std::string m = ui::text_number_between(b.lo, b.hi);
        return {row(double_text(b.lo), ""), row(double_text(b.hi), ""),
                row(double_text(std::nextafter(b.lo, -inf)), m),
                row(double_text(std::nextafter(b.hi, inf)), m)};
    }
    // Type n has no ends to probe, so one large number of each sign must pass. Both are well
    // within what a float can hold, and lo and hi are ignored.
    default:
        return {row("-3.5e+20", ""), row("2.5e+20", "")};
    }
}

// Plays every case that ends_of derives from the table, each in a run of its own with one edit
// changed and the others left as they open, apart from the row's preparation.
TEST_F(Tarnis_ParameterDialogValues, range_ends) {
    // Each maker is named once so that a row fits on a line. A maker creates a new dialog at each
    // call, so sharing one between rows shares no dialog state.
    const maker acwm = make<CACWM>(), adum = make<CADUM>(), alpha = make<CAlpha_Trimmed>(),
                automark = make<CAutomark>(), automarl = make<CAutomarl>(), canny = make<CCanny>(),
                consm = make<CConSm>(), cpi = make<CCPI>(), ddp = make<CDDP>(),
                diffis = make<CDiffIs>(), circ = make<CDistCirc>(), plane = make<CDistPlane>(),
                shape = make<CGaussShape>(), gradsm = make<CGradSm>(), kuw = make<CKuw>(),
                kuwxx = make<CKuwXX>(), llmms = make<CLLMMS>(), locon = make<CLoCon>(),
                mboard = make<CMBoard>(), mending = make<CMending>(), mindisp = make<CMinDisp>(),
                msam = make<CMSAM>(), noise = make<CNoise>(), over = make<COver>(),
                rsigma = make<CR_sigma_filter>(), ranged = make<CRanged>(),
                retinae = make<CRetinae>(), soft = make<CSoftFocus>(),
                spreading = make<CSpreading>(), thickening = make<CThickening>(),
                vangogh = make<CVanGogh>();
    // The script finds a dialog by its caption, so these must match exactly, including the blank
    // at the end of the Alpha-Trimmed one.
    const std::string t_acwm = "Adaptive Center Weighted Median",
                      t_adum = "Adaptive UnSharp Masking",
                      t_alpha = "Alpha-Trimmed Circle Filter with Gauss Kernel ",
                      t_automark = "AutoMark Precise",
                      t_automarl = "Markers Search by Limited Marker's Number",
                      t_canny = "Canny Gradient Contour Operator",
                      t_consm = "Conservative Smoothing",
                      t_cpi = "SubDivided Filter (Iterative Based)",
                      t_ddp = "Digital Dynamic Development Process",
                      t_diffis = "Probabilistic NonLinear Diffusion Filter",
                      t_circ = "UniModal Circular Disturbance",
                      t_plane = "UniModal Plane Disturbance", t_shape = "Draw Gauss Shape / Circle",
                      t_gradsm = "Gradient Adaptive Smoothing Filter", t_kuw = "Kuwahara Filter",
                      t_kuwxx = "Kuwahara Symmetric Filter",
                      t_llmms = "Local Linear Minimum Mean Squared Filter",
                      t_locon = "Local Contrast Adaptive enhancement",
                      t_mboard = "Morphological Border Preserving Filter",
                      t_mending = "Binary Mending (Linear Connectivity)",
                      t_mindisp = "Vector Minimum Dispersion Filter",
                      t_msam = "Morphological Signal Adaptive Median Filter (MSAM)",
                      t_noise = "Image Contamination by Noise Composer",
                      t_over = "Border Management Blur", t_rsigma = "R-Sigma Filter",
                      t_ranged = "Gaussian Ranged Median Filter",
                      t_retinae = "Retinae Gradient Contour",
                      t_soft = "Soft Focus (Adaptive) Filter",
                      t_spreading = "Binary 4/8 Connectivity Spreading",
                      t_thickening = "Binary 4-Connectivity Filling",
                      t_vangogh = "Van Gogh (Stroke Gradient Contour) Filter";
    // The upper end of edits that are limited in practice only from below. It still leaves room
    // under the largest float, about 3.4e38, so the next value above it is an ordinary finite
    // number.
    const double big = 1e30;
    // Ranges are probed one edit at a time: 1941 must be accepted at 69 while 1943 still shows 11.
    // The click id names the switch that makes an edit usable, such as 1982 for 1980 and 1983. The
    // texts replace another edit's refused default; 1768 and 1770 both open at 0, so each needs
    // the other set to 1 first.
    const std::vector<bounds> rows = {
        {acwm, t_acwm, 2086, 'i', 3, 99},
        {acwm, t_acwm, 2090, 'f', 0, 1},
        {adum, t_adum, 2117, 'i', 1, 49},
        {adum, t_adum, 2121, 'f', 0, 100},
        {adum, t_adum, 2130, 'i', 0, 49},
        {adum, t_adum, 2132, 'i', 0, 49},
        {adum, t_adum, 2134, 'i', 0, 49},
        {adum, t_adum, 2137, 'f', 0, 100},
        {adum, t_adum, 2139, 'f', 0.1, 10},
        {adum, t_adum, 2141, 'f', 0, 100},
        {alpha, t_alpha, 1628, 'f', 0, 1},
        {alpha, t_alpha, 1632, 'i', 1, 999},
        {alpha, t_alpha, 1630, 'f', 2.99, 999},
        {automark, t_automark, 1433, 'n'},
        {automark, t_automark, 1431, 'n'},
        {automark, t_automark, 1439, 'f', 2, 995},
        {automarl, t_automarl, 1461, 'f', 1.99, 995},
        {automarl, t_automarl, 1508, 'i', 1, 999},
        {canny, t_canny, 2110, 'i', 3, 99},
        {canny, t_canny, 2122, 'f', 0, 100, 2116},
        {consm, t_consm, 2092, 'i', 3, 99},
        {consm, t_consm, 2093, 'i', 1, 31},
        {consm, t_consm, 2095, 'i', 1, 99},
        {cpi, t_cpi, 1641, 'i', 1, 99},
        {cpi, t_cpi, 1645, 'f', 1e-10, 1e10, 1644},
        {cpi, t_cpi, 1639, 'f', 3, 99},
        {ddp, t_ddp, 2014, 'i', 3, 99},
        {ddp, t_ddp, 2019, 'f', 0.1, 10, 2018},
        {ddp, t_ddp, 2022, 'f', 0, big},
        {ddp, t_ddp, 2024, 'f', 0, big},
        {ddp, t_ddp, 2026, 'f', 0.1, 10},
        {ddp, t_ddp, 2028, 'f', 0, 0.5},
        {diffis, t_diffis, 1912, 'i', 3, 99},
        {diffis, t_diffis, 1914, 'i', 1, 99},
        {diffis, t_diffis, 1916, 'f', 0.001, 1000},
        {circ, t_circ, 1776, 'f', 1e-6, 1e6},
        {circ, t_circ, 1823, 'n', 0, 0, 0, {{1776, "1"}}},
        {circ, t_circ, 1817, 'n', 0, 0, 0, {{1776, "1"}}},
        {circ, t_circ, 1819, 'n', 0, 0, 0, {{1776, "1"}}},
        {circ, t_circ, 1821, 'n', 0, 0, 0, {{1776, "1"}}},
        {plane, t_plane, 1768, 'f', 1e-6, 1e6, 0, {{1770, "1"}}},
        {plane, t_plane, 1770, 'f', 1e-6, 1e6, 0, {{1768, "1"}}},
        {shape, t_shape, 1855, 'f', -1e6, 1e6, 0, {{1853, "1"}}},
        {shape, t_shape, 1853, 'f', 0.1, 1e6},
        {shape, t_shape, 1849, 'n', 0, 0, 0, {{1853, "1"}}},
        {gradsm, t_gradsm, 1921, 'i', 3, 99},
        {gradsm, t_gradsm, 1925, 'i', 1, 99},
        {gradsm, t_gradsm, 1931, 'f', 0.01, 10},
        {gradsm, t_gradsm, 1933, 'i', 0, 33},
        {gradsm, t_gradsm, 1935, 'f', 0, 1},
        {kuw, t_kuw, 2097, 'i', 3, 99},
        {kuw, t_kuw, 2098, 'i', 1, 99},
        {kuwxx, t_kuwxx, 2101, 'i', 5, 99},
        {kuwxx, t_kuwxx, 2105, 'i', 3, 98},
        {kuwxx, t_kuwxx, 2102, 'i', 1, 99},
        {llmms, t_llmms, 1877, 'i', 3, 99},
        {llmms, t_llmms, 1881, 'i', 10, 99},
        {llmms, t_llmms, 1885, 'f', 0, big},
        {locon, t_locon, 2080, 'f', 0.1, 10, 2089},
        {locon, t_locon, 2076, 'i', 5, 99},
        {locon, t_locon, 2078, 'f', 0, big},
        {mboard, t_mboard, 1863, 'i', 3, 99},
        {mboard, t_mboard, 1865, 'i', 1, 99},
        {mending, t_mending, 1580, 'i', 1, 99},
        {mending, t_mending, 1579, 'i', 3, 99},
        {mindisp, t_mindisp, 1888, 'i', 5, 99},
        {mindisp, t_mindisp, 1889, 'i', 1, 99, 0, {{1888, "5"}}},
        {mindisp, t_mindisp, 1890, 'i', 1, 360, 0, {{1888, "5"}}},
        {msam, t_msam, 1937, 'n'},
        {msam, t_msam, 1939, 'n'},
        {msam, t_msam, 1941, 'i', 3, 69},
        {msam, t_msam, 1943, 'i', 5, 99},
        {msam, t_msam, 1947, 'f', 0.001, 1000},
        {msam, t_msam, 1949, 'f', 0.1, 10},
        {msam, t_msam, 1957, 'f', 0.01, 0.99},
        {noise, t_noise, 1522, 'f', 0, big},
        {noise, t_noise, 1528, 'i', 0, 100000},
        {noise, t_noise, 1523, 'f', 0, 10},
        {noise, t_noise, 1524, 'f', 0, big},
        {noise, t_noise, 1525, 'f', 0, 10},
        {noise, t_noise, 1516, 'f', 0, big},
        {noise, t_noise, 1517, 'f', 0, 10},
        {noise, t_noise, 1518, 'f', 0, big},
        {noise, t_noise, 1520, 'f', 0, 10},
        {noise, t_noise, 1526, 'f', 0, 1},
        {noise, t_noise, 1527, 'f', 0, 99},
        {over, t_over, 1977, 'i', 3, 99},
        {over, t_over, 1980, 'i', 3, 99, 1982},
        {over, t_over, 1983, 'f', 0, 1, 1982},
        {over, t_over, 1996, 'f', -1e10, 1e10},
        {rsigma, t_rsigma, 1622, 'i', 1, 99},
        {rsigma, t_rsigma, 1618, 'i', 3, 99},
        {rsigma, t_rsigma, 1620, 'd', 0.01, 100},
        {ranged, t_ranged, 1959, 'i', 3, 3333},
        {ranged, t_ranged, 1961, 'i', 1, 999},
        {ranged, t_ranged, 1963, 'f', 1e-6, 1e6},
        {retinae, t_retinae, 1874, 'i', 5, 99},
        {retinae, t_retinae, 1876, 'i', 3, 99},
        {retinae, t_retinae, 1880, 'f', 0.01, 100},
        {retinae, t_retinae, 1884, 'n'},
        {soft, t_soft, 1859, 'f', 0, 1, 0, {{1856, "3"}}},
        {soft, t_soft, 1856, 'i', 3, 999},
        {spreading, t_spreading, 1586, 'i', 1, 999},
        {thickening, t_thickening, 1577, 'f', 1, 99},
        {vangogh, t_vangogh, 1897, 'i', 1, 31},
        {vangogh, t_vangogh, 1895, 'i', 5, 91},
        {vangogh, t_vangogh, 1899, 'i', 3, 99},
        {vangogh, t_vangogh, 1910, 'f', 0, 1},
    };
    // An edit with a range gives four runs, two accepted and two refused; one without gives two
    // accepted runs.
    for (const bounds &b : rows)
        for (const tarnis_test::range_case &c : ends_of(b)) {
            // The typed text is part of the trace because the cases of one edit differ in nothing
            // else that would identify them.
            SCOPED_TRACE(c.caption + " " + std::to_string(c.id) + " " + c.text);
            // An accepted case leaves settings behind, which would replace the defaults in the
            // next run and spoil the check below. After a refused case there is no file, and
            // remove then just returns false.
            std::filesystem::remove(home / "settings.ini");
            tarnis_test::check_range(script, c);
            // Ties storage to the outcome in both directions: a refused text must leave nothing
            // stored, and an accepted one must have been stored.
            EXPECT_EQ(nothing_stored(), !c.message.empty());
        }
}

} // namespace
