// The templates and settings sections of the gradient, transform, enhancement,
// geometry, marker, alignment, resection, scenario, pressure-port, result-card
// and background dialogs, as tables.
#include "tarnis/dialogs/alignment_dialog.h"
#include "tarnis/dialogs/background_dialog.h"
#include "tarnis/dialogs/create_cards_dialog.h"
#include "tarnis/dialogs/geometry_dialogs.h"
#include "tarnis/dialogs/marker_dialogs.h"
#include "tarnis/dialogs/pressure_port_dialogs.h"
#include "tarnis/dialogs/resection_dialog.h"
#include "tarnis/dialogs/scenario_dialog.h"
#include "tarnis/dialogs/scenario_step_dialogs.h"
#include "tarnis/dialogs/transform_dialogs.h"

#include "dialog_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using tarnis_test::make;
using tarnis_test::template_case;

// One expected dialog. `t` goes to the shared template checker, while the section and the static
// texts are compared by the loop below the table. The struct is an aggregate filled by position,
// so a new member belongs at the end, with a default; put in the middle, it would shift the values
// of the rows already written.
struct template_row {
    // Holds a maker, not a dialog, so the table can be const and each use of a row can build a
    // fresh dialog with nothing carried over from an earlier row.
    template_case t;
    std::string section;                     // empty: stores nothing
    // A multiset ignores the order of the controls but still counts repeats, so a second "Pixels"
    // would make the comparison fail where a plain set would hide it. Leaving the member out is a
    // check too: the default is an empty set, and a dialog with even one static control then
    // fails.
    std::multiset<std::string> statics = {}; // texts of the static controls
};

TEST(Tarnis_DialogTemplates, transform_and_geometry_dialogs) {
    // Group captions shared by several controls, given once so that the rows agree on them. They
    // appear as the third string of a control: `dims` and `interp` serve both scale dialogs, and
    // `size` both dialogs with pixel and percent edits. A control without a third string is
    // expected outside such a group.
    const std::string gradient = "Gradient Type", action = "Action",
                      field = "Field (ScanLines) to Retain", methods = "DeInterlace Methods",
                      laplacian = "Laplacian Operator Type", dims = "Image Dimensions",
                      interp = "Interpolation", size = "Image Size";
    // Each inner brace is read by position: maker, template id, caption, edits, radio buttons, a
    // button count, two id lists and check boxes. A row may stop early, as "Thinning of Steep
    // Regions Using Power Law" does after its edits, but to reach the check boxes it must write
    // the empty places, hence `{}, 0, {}, {}` before "Force B=A-1.0". Not all buttons need be
    // named: the Trim/Lengthen row gives 9 for ids 2065 to 2073 and spells out only 2065, 2069 and
    // 2073.
    const std::vector<template_row> rows = {
        {{make<Cs3x3grad>(),
          349,
          "Simple (3x3) Gradients",
          {},
          {{1690, "Roberts", gradient},
           {1692, "Sobel", gradient},
           {1694, "Kirch", gradient},
           {1697, "Prewitt (3x3)", gradient},
           {1698, "Maltian Cross", gradient}},
          9},
         "s3x3grad"},
        {{make<Csteep>(),
          350,
          "Thinning of Steep Regions Using Power Law",
          {{1699, "Gradient  Diameter (3-99)"},
           {1701, "Relative Threshold (0.0-1.0)"},
           {1703, "Power (Recommended 2.0-8.0)"}}},
         "steep"},
        {{make<CUnSharp>(),
          352,
          "UnSharp Mask",
          {{1722, "Gauss Filter Diameter (3-99)"},
           {1724, "A - Upper Coefficient (>0.0, >B)"},
           {1726, "B - Lower Coefficient (>0.0, <A)"},
           {1729, "Lower Threshold (>=0.0)"},
           {1731, "Fade (0.0-1.0), where 0.0-Original, 1.0-Result"}},
          {},
          0,
          {},
          {},
          {{1728, "Force B=A-1.0"}}},
         "UnSharp"},
        {{make<CWhiten>(),
          354,
          "Whitening / Soft Focus Effect",
          {{1751, "Amplitude Power (Reasonable Choice 0.0-1.0)"}},
          {{1749, "Whitening"}, {1750, "Soft Focus Effect"}},
          2},
         "Whiten"},
        {{make<Cmcctrans>(), 355, "McClellan Transform", {{1753, "Spectrum Amplitude Power"}}},
         "mcctrans"},
        {{make<Csptrans>(),
          356,
          "2D Power Spectrum Density",
          {},
          {},
          0,
          {},
          {},
          {{1758, "Compensate Image Average"},
           {1755, "Use 2D Blackman Windowing"},
           {1756, "PSD Ouput In dB"}}},
         "sptrans"},
        {{make<CCrossCorr>(),
          361,
          "Cross Correlation",
          {},
          {},
          0,
          {},
          {},
          {{1825, "Compensate Image Average"},
           {1826, "Use 2D Blackman Windowing"},
           {1827, "Correlation Phase Only"},
           {1828, "Reject InterCorrelation Perturbation"}}},
         "CrossCorr"},
        {{make<CDeInterlace>(),
          353,
          "Interlace/DeInterlace Image",
          {},
          {{1734, "Interlace", action},
           {1735, "DeInterlace", action},
           {1737, "Field 1 (Odd Lines 1,3,5,...)", field},
           {1738, "Field 2 (Even Lines 2,4,6,...)", field},
           {1740, "Line Doubling", methods},
           {1741, "Cross Interpolation", methods},
           {1742, "Adaptive Edge-based Line Average", methods},
           {1743, "Robust Edge-based Line Average", methods},
           {1744, "Weighted Mean", methods},
           {1745, "Nearest Neighbour (Morphological)", methods}},
          10},
         "DeInterlace"},
        {{make<CDIP1>(),
          374,
          "Space-Variant Image Enhancement",
          {{1970, "WaveLet Kernel (5-33)"},
           {1972, "Smoothing Kernel (3-33)"},
           {1974, "Filter Scale Factor (Rec. 100.0)"},
           {1976, "Transform Fade (0.0-100.0) (Rec. 10.0)"}},
          {{1966, "Flat", laplacian},
           {1967, "Diagonal", laplacian},
           {1968, "Cross", laplacian},
           {1969, "WaveLet", laplacian}},
          4,
          {},
          {},
          {{1975, "Smoothing"}}},
         "DIP1"},
        {{make<FlipRot>(),
          303,
          "Flip / Rotate",
          {},
          {{1415, "+/- 180 degrees"},
           {1416, "+90  (CCW)"},
           {1417, "-90 (CW)"},
           {1418, "Horizontal Flip"},
           {1421, "Vertical Flip"},
           {1422, "Transpose"},
           {1423, "Alternative Transpose"}},
          7},
         "FlipRot"},
        {{make<CSRS>(),
          358,
          "Scale + Rotate + Shift",
          {{1779, "Along X", dims},
           {1781, "Along Y", dims},
           {1783, "Rotation (Degrees)"},
           {1806, "Scale X"},
           {1810, "Scale Y"},
           {1785, "Shift X"},
           {1787, "Shift Y"}},
          {{1834, "BiLinear (MS)", interp},
           {1835, "Nearest Neighbour", interp},
           {1836, "BiLinear", interp},
           {1837, "BiCubic Damped", interp}},
          4,
          {},
          {1779, 1781}},
         "SRS"},
        {{make<CSSR>(),
          359,
          "Scale + Relative  Rotate & Shift",
          {{1790, "Along X", dims},
           {1792, "Along Y", dims},
           {1794, "Scale X"},
           {1795, "Scale Y"},
           {1798, "Rotation (Degrees)"},
           {1800, "X1", "Coordinates of Origin"},
           {1802, "Y1", "Coordinates of Origin"},
           {1805, "X2", "Coordinates of Target"},
           {1809, "Y2", "Coordinates of Target"}},
          {{1839, "BiLinear (MS)", interp},
           {1840, "Nearest Neighbour", interp},
           {1841, "BiLinear", interp},
           {1842, "BiCubic Damped", interp}},
          4,
          {},
          {1790, 1792}},
         "SSR"},
        {{make<CIRes>(),
          378,
          "Image ReSize",
          {{2042, "X :", size}, {2047, "Y :", size}, {2045, "", size}, {2049, "", size}},
          {{2052, "Nearest Neighbor", "Resample Image"},
           {2053, "BiLinear", "Resample Image"},
           {2054, "BiCubic Damped", "Resample Image"}},
          3,
          {},
          {},
          {{2050, "Constrain Proportions", size}}},
         "IRes",
         {"Pixels", "Percent"}},
        {{make<CICrop>(),
          379,
          "Trim/Lengthen",
          {{2060, "X :", size}, {2061, "Y :", size}, {2062, "", size}, {2063, "", size}},
          {{2065, "", "Anchor"}, {2069, "", "Anchor"}, {2073, "", "Anchor"}},
          9,
          {},
          {},
          {{2059, "Relative", size}}},
         "",
         {"Pixels", "Percent", "The corner where image will be placed"}},
    };
    // Failures in this loop are EXPECTs carrying the caption, so a wrong row is named and the rows
    // after it are still compared.
    for (const template_row &r : rows) {
        tarnis_test::check_template(r.t);
        // A dialog built for the comparisons below; it has to live until the control loop ends,
        // since the template is reached through it.
        auto d = r.t.dialog();
        // The maker's result is used here through the wider dialog type, and `section()` belongs
        // to operation_dialog. The cast is not checked at run time, so a dialog in this table must
        // derive from operation_dialog; any other would be undefined behaviour, not a failed test.
        // For Trim/Lengthen the expected section is the empty string.
        EXPECT_EQ(static_cast<tarnis::operation_dialog &>(*d).section(), r.section) << r.t.caption;
        std::multiset<std::string> statics;
        // Collects the static texts straight from the control list. An edit's label enters the set
        // only if it is a static_text control of its own: Image ReSize has edits labelled "X :"
        // and "Y :", yet its expected set is just "Pixels" and "Percent".
        for (const auto &c : d->get_template().controls)
            if (c.kind == ui::control_kind::static_text)
                statics.insert(c.text);
        EXPECT_EQ(statics, r.statics) << r.t.caption;
    }
}

// Gathers the texts of all controls of one kind, for the two tests below. Order is lost and
// repeats are kept, as the expected multisets need. A control with no text still adds an empty
// string, so a group box without a caption has to be listed as "" in its row; the Image Alignment
// row does so.
std::multiset<std::string> texts_of(const ui::dialog &d, ui::control_kind kind) {
    std::multiset<std::string> out;
    for (const auto &c : d.get_template().controls)
        if (c.kind == kind)
            out.insert(c.text);
    return out;
}

// Works like the test above, but also compares the group boxes, so a box that is added, renamed or
// removed is noticed even when no listed control names it. The report dialog has no row here: it
// goes through its own checker after the loop.
TEST(Tarnis_DialogTemplates, marker_alignment_and_resection_dialogs) {
    struct row {
        template_case t;
        // Must be what `section()` returns, which can't be worked out from the class name:
        // CAutomarq gives "Automarq", but CdlgResect gives "CResect". Settings are stored under
        // this name, so a changed value here means that stored settings would be looked up
        // elsewhere.
        std::string section;
        // Compared apart from the edits' labels. The Image Alignment row therefore repeats "Cell
        // Size in pixels (4-128, usually 16)" and its two neighbours, once as labels and once
        // here; a change to such a text has to be made in both places.
        std::multiset<std::string> statics = {};
        // The complete set of group box captions, not only those named by controls. A caption used
        // as the third string of a control normally has to be here as well: `features` and `law`
        // stand in both places for "Auto Marker Search".
        std::multiset<std::string> boxes = {};
    };
    // `window` differs from the others: it is the label of an edit in three rows, not a group box,
    // so it is missing from the expected boxes. The two literals of `fenwa` are joined by the
    // compiler into one caption, and the blank before the closing quote of the first keeps
    // "Require" and "More" apart.
    const std::string features = "Markers Features", law = "Threshold Law",
                      fixed = "Number of Fixed Markers",
                      fenwa = "Fenwa options (Bigger Values Require "
                              "More Resources)",
                      window = "Tracking Window (Marker's spatial box size)",
                      numerate = "Numerate Markers";
    // Control ids are unique only within a dialog. Id 1466 is "Peaks" in two of these dialogs with
    // the same meaning, but 1435 is "Peaks" under "Revise/Draw Markers" and an approximation order
    // in the pressure-port row of the next test. An id must be read together with its row's
    // caption.
    const std::vector<row> rows = {
        {{make<CAutomarq>(),
          319,
          "Auto Marker Search",
          {{1461, "Diameter (2...995)"},
           {1463, "Scale (~1.0)", law},
           {1465, "Scale (0.001 - 0.999)", law}},
          {{1466, "Peaks", features},
           {1467, "Pits", features},
           {1468, "Entropy based", law},
           {1469, "Relative based", law}},
          4,
          {},
          {},
          {{1575, "Select only fixed markers"}}},
         "Automarq",
         {},
         {features, law}},
        {{make<CAutomarp>(),
          322,
          "Markers Search by Reference",
          {{1506, "Diameter (2...995)"}},
          {{1466, "Peaks", features}, {1467, "Pits", features}},
          2},
         "Automarp",
         {},
         {features}},
        {{make<CAutomarsc>(),
          351,
          "Auto Marker Search With Enumeration",
          {{1709, "Radius (~2...995)"},
           {1715, "Scale (~1.0)", law},
           {1717, "Scale (0.001 - 0.999)", law},
           {1720, "Box", "ENumeration"}},
          {{1707, "Peaks", features},
           {1708, "Pits", features},
           {1713, "Entropy Based", law},
           {1714, "Relative Based", law}},
          4,
          {},
          {},
          {{1711, "Select Only Fixed Markers"},
           {1719, "ENumeration", "ENumeration"},
           {1748, "Show Deformation Errors", "Deformation Errors"}}},
         "Automarsc",
         {},
         {features, law, "ENumeration", "Deformation Errors"}},
        {{make<CCSNumerate>(),
          391,
          "Numerate Markers (BConvert Source)",
          {{2169, window}},
          {{2165, "0", fixed}, {2166, "1", fixed}, {2167, "2", fixed}, {2168, "3 and more", fixed}},
          4},
         "CSNumerate",
         {},
         {fixed}},
        {{make<CRevMarkers>(),
          316,
          "Revise/Draw Markers",
          {{1441, "Diameter (2...995)"}},
          {{1435, "Peaks", features}, {1437, "Pits", features}},
          2},
         "RevMarkers",
         {},
         {features}},
        {{make<CFillMark>(),
          310,
          "Fill Up Markers",
          {{1427, "Brush Diameter(3-999)"}},
          {},
          0,
          {1427}},
         "FillMark"},
        {{make<CAlignment>(),
          317,
          "Image Alignment",
          {{1447, window, "Markers Numeration"},
           {1460, "Cell Size in pixels (4-128, usually 16)", fenwa},
           {1462, "Step Size in pixels (2-64, usually 8)", fenwa},
           {1464, "Iterations Number (1-16, usually 1)", fenwa}},
          {{1454, "O ", "Polynomial Power"},
           {1455, "1", "Polynomial Power"},
           {1456, "2", "Polynomial Power"},
           {1457, "3", "Polynomial Power"},
           {1452, "Link", "Transformation Law"},
           {1453, "Move && Rotate", "Transformation Law"},
           {1448, "0", fixed},
           {1449, "1", fixed},
           {1450, "2", fixed},
           {1451, ">=3", fixed}},
          10,
          {},
          {2172},
          {{1458, "Show errors", "Show"},
           {1576, "Polynomial", "Image Alignment"},
           {1607, "Fenwa", "Image Alignment"},
           {1705, "Macro Alignment"},
           {1746, "Micro Alignment", "Image Alignment"},
           {1711, "Markers are Fixed and Correct", "Markers Numeration"},
           {2170, "Show INFO", "Show"},
           {2172, "Optimize"}}},
         "Alignment",
         {"Cell Size in pixels (4-128, usually 16)", "Step Size in pixels (2-64, usually 8)",
          "Iterations Number (1-16, usually 1)"},
         {fixed, "Transformation Law", "Polynomial Power", "Markers Numeration", "Image Alignment",
          "Show", "", fenwa}},
        {{make<CdlgResect>(),
          332,
          "Resection Methods ",
          {{2182, window, numerate}},
          {{2189, "Resect 1", "Resect Method"},
           {2190, "Resect 2", "Resect Method"},
           {2177, "0", numerate},
           {2178, "1", numerate},
           {2179, "2", numerate},
           {2180, ">=3", numerate},
           {2183, "0", numerate},
           {2184, "1", numerate},
           {2185, "2", numerate},
           {2186, "3", numerate}},
          10,
          {2182},
          {},
          {{2188, "Optimize", "Resect Method"},
           {2173, "Show Errors", "INFO"},
           {2181, "All", numerate}}},
         "CResect",
         {"Fixed Markers Number:", "Polynomial Power:"},
         {"Resect Method", "INFO", numerate}},
    };
    for (const row &r : rows) {
        tarnis_test::check_template(r.t);
        auto d = r.t.dialog();
        // The same unchecked cast as in the first test, with the same condition on the rows: each
        // maker has to yield an operation_dialog.
        EXPECT_EQ(static_cast<tarnis::operation_dialog &>(*d).section(), r.section) << r.t.caption;
        EXPECT_EQ(texts_of(*d, ui::control_kind::static_text), r.statics) << r.t.caption;
        // Equality is exact in both directions. For Image Alignment eight captions are expected,
        // the empty one included; a ninth box, or a caption that differs by one blank, fails.
        EXPECT_EQ(texts_of(*d, ui::control_kind::group_box), r.boxes) << r.t.caption;
    }

    // The report: a fixed-pitch list and OK, with no save button.
    CMarkOut report;
    // Tested outside the table because a report is described by other values than an operation
    // dialog. The fifth member, which describes a save button for the pressure-port report below,
    // is left out here.
    tarnis_test::check_report_template(report, {318, "Markers Statistics", 10, 1459});
    markers_stats cleared;
    // Fills the struct with a pattern other than zero before clearing it. A byte that
    // clear_markers_stats does not write keeps 0xff and shows up as a difference from the dialog's
    // statistics, unless that byte happens to be 0xff there too. Without the fill, the comparison
    // would read indeterminate memory.
    std::memset(&cleared, 0xff, sizeof cleared);
    clear_markers_stats(cleared);
    // Compares raw bytes, so padding counts as well as members: the dialog's statistics must equal
    // a cleared struct throughout, not just field by field. A new member in markers_stats is
    // covered without a change here, provided clear_markers_stats sets it.
    EXPECT_EQ(std::memcmp(&report.stats, &cleared, sizeof cleared), 0);
}

// The loop compares sections and group boxes; static texts have no field in these rows. After it
// come two checks that do not fit a row: the step buttons of the scenario dialog and the
// pressure-port report.
TEST(Tarnis_DialogTemplates, scenario_pressure_port_cards_and_background_dialogs) {
    struct row {
        template_case t;
        std::string section;
        std::multiset<std::string> boxes = {};
    };
    // These serve as the group of single controls and again as expected box captions. "BackGround
    // Select" and "BackGround Compensate" are also the texts of check boxes 1476 and 1477, which
    // are written out in the row because there they are a control's own text and lie in the group
    // "Mode of Operation".
    const std::string scenario = "Scenario", select = "BackGround Select",
                      compensate = "BackGround Compensate", order = "Order of Approximation";
    // A text need not be unique within a dialog. In the background dialog both 1499 and 1503 are
    // labelled "Side Strips Width (pixels)" in the same group, so only the id tells the two edits
    // apart.
    const std::vector<row> rows = {
        {{make<CConvertBin_01>(),
          331,
          "Automatic Convert Scenario",
          {},
          {},
          0,
          {},
          {},
          {{1545, "Dark Frame Subtraction", scenario},
           {1546, "Flat Field Correction", scenario},
           {1547, "Automatic Marking", scenario},
           {1548, "Markers Precise Positioning", scenario},
           {1549, "Fill Up Markers", scenario},
           {1551, "Filtering", scenario},
           {1557, "BackGround Work", scenario},
           {1553, "Distortion Correction", scenario},
           {1555, "Alignment of Images", scenario},
           {2195, "Resect Images", scenario},
           {1559, "Field Calculation", scenario},
           {2171, "ForeGround Thinning", scenario},
           {1561, "Filter Output Fields", scenario},
           {2199, "Correction in situ", scenario},
           {1563, "Resect Output Fields", scenario},
           {2192, "Modify", "Initial Markers"}}},
         "ConvertBin_01",
         {scenario, "Initial Markers"}},
        {{make<CGaussBS>(),
          388,
          "Gaussian Filter (BConvert Source)",
          {{2161, "Filter Diameter (1-999)"}, {2162, "Iterations Number(1-999)"}},
          {},
          0,
          {2161, 2162}},
         "GaussBS"},
        {{make<CGaussFBS>(),
          389,
          "Gaussian Filter (BConvert Results)",
          {{2163, "Filter Diameter (1-999)"}, {2164, "Iterations Number(1-999)"}},
          {},
          0,
          {2163, 2164}},
         "GaussFBS"},
        {{make<CThinning>(),
          307,
          "Thinning",
          {{1428, "INT Depth of Thinning in pixels of backgorund to the foreground"}},
          {},
          0,
          {1428}},
         "Thinning"},
        {{make<CPPStart>(),
          312,
          "Correction in situ (Field by Gages)",
          {{1441, "Gage Diameter (pix)"}},
          {{1435, "0's order Pcorr=Ppsp+D", order},
           {1438, "1st order Pcorr=a0+a1*Ppsp", order},
           {1443, "2nd order Pcorr=a0+a1*Ppsp+a2*Ppsp*Ppsp", order}},
          3,
          {},
          {},
          {{1414, "Correct Field", "Regime"}}},
         "PPStart",
         {order, "Regime"}},
        {{make<CCreateCards>(),
          387,
          "Create Cards",
          {},
          {},
          0,
          {},
          {},
          {{2160, "Iref/Isen"}, {2155, "Pressure"}, {2156, "P/Pstat"}, {2157, "Cp"}, {2159, "T"}}},
         "CreateCards"},
        {{make<CBG_Dlg>(),
          321,
          "BackGround Select/Compensate",
          {{1484, "Threshold Value", select},
           {1486, "Scale (0.01 - 100.0)", select},
           {1488, "Relative Value (0.0 - 1.0)", select},
           {1497, "Value", compensate},
           {1499, "Side Strips Width (pixels)", compensate},
           {1501, "Side Indent (pixels)", compensate},
           {1503, "Side Strips Width (pixels)", compensate}},
          {{1479, "Using Threshold", select},
           {1480, "Using Image Average", select},
           {1481, "Convert ROI to BackGround", select},
           {1482, "Using Relative Value", select},
           {1483, "Using Plane Approximation", select},
           {1491, "Using Value", compensate},
           {1492, "Using ROI Average", compensate},
           {1493, "Using BackGround  Average", compensate},
           {1494, "Using Two-Side Strips", compensate},
           {1495, "Using Four-Side Strips", compensate},
           {1496, "Using BackGround Plane Approximation", compensate}},
          11,
          {},
          {},
          {{1476, "BackGround Select", "Mode of Operation"},
           {1477, "BackGround Compensate", "Mode of Operation"}}},
         "BG_Dlg",
         {"Mode of Operation", select, compensate}},
    };
    for (const row &r : rows) {
        tarnis_test::check_template(r.t);
        auto d = r.t.dialog();
        EXPECT_EQ(static_cast<tarnis::operation_dialog &>(*d).section(), r.section) << r.t.caption;
        EXPECT_EQ(texts_of(*d, ui::control_kind::group_box), r.boxes) << r.t.caption;
    }

    // The scenario's step buttons, each beside its box, in the box's group.
    CConvertBin_01 scenario_dialog;
    // Refers to the template of `scenario_dialog`, which therefore has to stay alive to the end of
    // the position check.
    const ui::dialog_template &t = scenario_dialog.get_template();
    // Twelve buttons for the fifteen check boxes of the "Scenario" group: no button is listed for
    // dark frame subtraction, flat field correction or distortion correction. "Resection" occurs
    // twice, as 2196 and 2176, so the buttons are looked up by id and not by text.
    const std::pair<int, std::string> buttons[] = {
        {1570, "Marking"},   {2191, "Positioning"}, {1574, "Fill Up"},
        {1571, "Filtering"}, {1572, "Back Ground"}, {2196, "Resection"},
        {1573, "Alignment"}, {2175, "Fields..."},   {2174, "Final Filtering"},
        {2197, "Thinning"},  {2176, "Resection"},   {2198, "Correction"}};
    for (const auto &[id, text] : buttons) {
        // ASSERT, not EXPECT, because the next lines dereference the result of `find`. A missing
        // button ends the whole test here, including the order check and the report check below; a
        // wrong kind, text or group only records a failure and goes on to the next button.
        ASSERT_NE(t.find(id), nullptr) << id;
        EXPECT_EQ(t.find(id)->kind, ui::control_kind::button) << id;
        EXPECT_EQ(t.find(id)->text, text) << id;
        EXPECT_EQ(tarnis_test::group_of(t, id), scenario) << id;
    }
    // "Resect Images" stands above "Alignment of Images".
    const auto place = [&](int id) { return t.find(id) - t.controls.data(); };
    // `place` turns the pointer from `find` into an index by subtracting the start of the control
    // array, so a smaller number means an earlier control in the template. It has no null check:
    // both ids must exist, and both are in the scenario row of the table above.
    EXPECT_LT(place(2195), place(1555));

    // Unlike the marker report, this one passes a fifth member: button 1404 with its text, a name
    // and a file filter. The filter has the usual Windows form, a description and a pattern
    // separated by a bar, with two bars closing the list.
    PPortDataOut report;
    tarnis_test::check_report_template(
        report, {314,
                 "Pressure Port Approximation Data",
                 8,
                 1445,
                 {1404, "Save Data", "Pressure_Port", "Pressure_Port files (*.txt)|*.txt||"}});
}

} // namespace
