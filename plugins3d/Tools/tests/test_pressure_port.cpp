// The pressure-port fit, the correction of the field and the report's lines.
#include "tools/pressure_port.h"
#include "tools_fixtures.h"

#include "daxo/messages.h"
#include "varnok_test/log_capture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace tools_test;
using tools::pport_results;

// Results of active markers with the given field values and port values.
pport_results ports(const std::vector<double> &ppsp, const std::vector<double> &f, int order) {
    pport_results r;
    for (size_t i = 0; i < ppsp.size(); ++i) {
        // The x coordinate is the index and the id is one more, so the place and the number of the
        // worst port can be told apart in the checks.
        r.add({double(i), 0, 0, f[i], true, int(i) + 1});
        r.ppsp.push_back(float(ppsp[i]));
    }
    // The fit indexes these vectors without sizing them, so they are given the length of ppsp;
    // their contents are overwritten.
    r.ppsp_corr = r.delta = r.delta_corr = r.ppsp;
    r.order = order;
    return r;
}

TEST(PressurePort_fit_quadratic, exact_quadratic_data_gives_its_coefficients) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-3, 3);
    // Three points determine the curve exactly, while 5 and 17 make the system overdetermined but
    // still consistent, so the same coefficients must come back. The fixed seed keeps the numbers
    // the same on each run.
    for (int n : {3, 5, 17}) {
        const double a0 = u(random), a1 = u(random), a2 = u(random);
        std::vector<double> x, p;
        for (int k = 0; k < n; ++k) {
            x.push_back(u(random));
            p.push_back(x.back() + a0 + a1 * x.back() + a2 * x.back() * x.back());
        }
        double b0, b1, b2;
        ASSERT_TRUE(tools::fit_quadratic(p, x, b0, b1, b2));
        EXPECT_NEAR(b0, a0, 1e-9);
        EXPECT_NEAR(b1, a1, 1e-9);
        EXPECT_NEAR(b2, a2, 1e-9);
    }
    double b0, b1, b2;
    // With x = 2 three times the sums are Sx = 6, Sx2 = 12 and Sx3 = 24, so D = 72 - 72 and E = 36
    // - 36 are both 0. Q is 0 and the fit is refused.
    EXPECT_FALSE(tools::fit_quadratic({1, 2, 3}, {2, 2, 2}, b0, b1, b2));
}

TEST(PressurePort_fit_port_deviation, orders_fall_back) {
    // Order 2 with two ports: a line through both.
    pport_results two = ports({1, 3}, {2, 5}, 2);
    // The differences are 1 and 2, so sx = 4, sx2 = 10, sd = 3 and sdx = 7. The denominator is 16
    // - 20 = -4, which gives a1 = (12 - 14) / -4 = 0.5 and a0 = (3 - 0.5 * 4) / 2 = 0.5.
    ASSERT_TRUE(tools::fit_port_deviation(two, false));
    EXPECT_EQ(two.order, 1);
    EXPECT_FLOAT_EQ(two.a1, 0.5);
    EXPECT_FLOAT_EQ(two.a0, 0.5);
    EXPECT_FLOAT_EQ(two.delta_corr[0], 0);
    EXPECT_FLOAT_EQ(two.delta_corr[1], 0);

    // Order 1 with one Ppsp: the mean Delta.
    pport_results flat = ports({2, 2, 2}, {2.5, 3, 4}, 1);
    // The denominator is 6 * 6 - 3 * 12 = 0, so no line can be fitted. The mean of the differences
    // 0.5, 1 and 2 is 3.5 / 3.
    ASSERT_TRUE(tools::fit_port_deviation(flat, false));
    EXPECT_EQ(flat.order, 0);
    EXPECT_FLOAT_EQ(flat.a0, 1.1666666f);
    EXPECT_EQ(flat.a1, 0);
    // The largest |Delta,corr| is at the third port.
    EXPECT_EQ(flat.max_id, 3);
    EXPECT_FLOAT_EQ(flat.max_abs, 4 - 3.1666666f);
    EXPECT_FLOAT_EQ(flat.max_x, 2);
    EXPECT_FLOAT_EQ(flat.max_ppsp_corr, 3.1666666f);

    // Inactive ports take no part and read 0.
    pport_results some = ports({1, 2, 5}, {1.5, 2.5, 0}, 0);
    // Had it counted, its difference of -5 would have pulled the mean far below 0.5.
    some.markers[2].active = false;
    ASSERT_TRUE(tools::fit_port_deviation(some, false));
    EXPECT_FLOAT_EQ(some.a0, 0.5);
    EXPECT_EQ(some.delta[2], 0);
    EXPECT_EQ(some.ppsp_corr[2], 0);
}

// A 3 x 3 plane at z = 0 with normals up and "Cp" = node index; block 1 the
// same at z = 1, hidden.
master_t port_surface() {
    master_t m;
    flat(m, 0, 3, 0, V(0, 0, 1));
    flat(m, 1, 3, 1, V(0, 0, 1), "off");
    return m;
}

qor::markersArray port_file(std::vector<marker> list, bool x, bool y, bool z, bool f) {
    qor::markersArray a;
    for (const marker &m : list)
        a.add(m);
    // The flags are set apart from the list, so a case can declare a column absent although its
    // markers carry numbers for it.
    a.x_present = x, a.y_present = y, a.z_present = z, a.f_present = f;
    return a;
}

TEST(PressurePort_correction, each_stop_has_its_message_and_changes_nothing) {
    shown_families shown;
    const marker far{5, 5, 0, 1, true, 1}; // beside the plane
    const struct {
        qor::markersArray markers;
        std::string new_name;
        const char *message;
    } cases[] = {
        {port_file({{0, 0, 0, 1, true, 1}}, true, true, true, false), "Cp_pp",
         "Function is absent in the markers file"},
        {port_file({{0, 0, 0, 1, true, 1}}, false, false, false, true), "Cp_pp",
         "Two or three markers koordinates are absent in the markers file"},
        {port_file({}, true, true, false, true), "Cp_pp",
         "Projection of the markers to the mash is absent"},
        {port_file({far, far}, true, true, false, true), "Cp_pp",
         "All active markers lie out of field. Try to change mash normal or direction of the "
         "markers projection in 'Active axes for the markers' dialog"},
        {port_file({{0, 0, 0, 1, true, 1}}, true, true, false, true), "$_N",
         "The new field name belongs to a system field or to a field that holds no numbers"},
        {port_file({{0, 0, 0, 1, true, 1}}, true, true, false, true), "$_selection",
         "The new field name belongs to a system field or to a field that holds no numbers"},
    };
    // Each case gets a fresh model. The comparison with a list of one text demands exactly one
    // message, also for the two markers that both miss the plane, and the unchanged field count
    // shows that no target was created before the stop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        master_t m = port_surface();
        // Makes "$_selection" a real field, so that the last case meets an existing one.
        add_selection(m);
        const size_t fields = m.fields.size();
        shown_messages texts;
        pport_results r;
        EXPECT_FALSE(
            tools::pressure_port_correction(m, "Cp", c.markers, 0, 1, true, c.new_name, r, true));
        EXPECT_EQ(texts.texts, std::vector<std::string>{c.message});
        EXPECT_EQ(m.fields.size(), fields);
    }
}

TEST(PressurePort_correction, corrects_selected_nodes_of_shown_blocks) {
    shown_families shown;
    master_t m = port_surface();
    at(m, "Cp", 0, 8) = -1e10;
    // Ports over nodes 0 and 4 with Ptaps = Cp + 1: order 0, A0 = 1.
    const qor::markersArray markers =
        port_file({{0, 0, 0, 1, true, 1}, {1, 1, 0, 5, true, 2}}, true, true, false, true);
    pport_results r;
    ASSERT_TRUE(tools::pressure_port_correction(m, "Cp", markers, 0, 1, true, "Cp_pp", r, true));
    EXPECT_FLOAT_EQ(r.a0, 1);
    scalar_field *out = tools::find_scalar(m, "Cp_pp");
    ASSERT_NE(out, nullptr);
    // Node 3 has Cp = 3 and A0 = 1. Node 8, which had no value, must carry the mark over and not
    // become -1e10 + 1.
    EXPECT_EQ(out->blocks[0].data[3], 4);
    EXPECT_EQ(out->blocks[0].data[8], -1e10);
    EXPECT_FALSE(out->has_data(1)); // hidden

    // With a selection only its nodes change; an existing function keeps the
    // others, fresh storage reads as no value.
    flag_field *sel = add_selection(m);
    sel->blocks[0].data[1] = true;
    // 50 differs from every corrected value, so a write to an unselected node shows up.
    for (int k = 0; k < 9; ++k)
        out->blocks[0].data[k] = 50;
    flat(m, 2, 3, -2, V(0, 0, 1)); // below: the ports still meet block 0
    // The selection needs storage for the new block too, and the flags are cleared before one is
    // set.
    sel->set_block(2, 9);
    std::fill(sel->blocks[2].data, sel->blocks[2].data + 9, false);
    sel->blocks[2].data[7] = true;
    // The name now exists, so the same field is reused and the pointer out still refers to it.
    ASSERT_TRUE(tools::pressure_port_correction(m, "Cp", markers, 0, 1, true, "Cp_pp", r, true));
    for (int k = 0; k < 9; ++k) {
        // Node 1 becomes 1 + 1 = 2. In block 2 at z = -2 the function is -20 plus the node index,
        // so node 7 becomes -13 + 1 = -12, and the rest of its fresh storage holds the mark.
        EXPECT_EQ(out->blocks[0].data[k], k == 1 ? 2 : 50) << k;
        EXPECT_EQ(out->blocks[2].data[k], k == 7 ? -20 + 7 + 1 : -1e10) << k;
    }
}

TEST(PressurePort_correction, failed_deflections_give_one_box_and_one_log_entry) {
    shown_families shown;
    master_t m = port_surface();
    // One marker lies on the surface over node 4, where 5 - 4 = 1 gives A0. The fifty others are 3
    // away with a permitted deflection of 1, so they are made inactive without stopping the run.
    std::vector<marker> list{{1, 1, 0, 5, true, 1}};
    for (int k = 0; k < 50; ++k)
        list.push_back({1, 1, 3, 1, true, k + 2}); // 3 above node 4
    const qor::markersArray markers = port_file(list, true, true, true, true);
    for (bool verbose : {true, false}) {
        varnok_test::log_capture log;
        shown_messages texts;
        pport_results r;
        ASSERT_TRUE(
            tools::pressure_port_correction(m, "Cp", markers, 0, 1, true, "Cp_pp", r, verbose));
        int dropped = 0;
        for (const marker &k : r.markers)
            dropped += k.active ? 0 : 1;
        EXPECT_EQ(dropped, 50);
        EXPECT_FLOAT_EQ(r.a0, 1);
        if (verbose) {
            // Of the fifty failures one is shown in full, and the other 49 are summed up in a
            // single log entry.
            EXPECT_EQ(texts.texts, std::vector<std::string>{"Deflextion has small value"});
            int counted = 0;
            for (const std::string &t : log.texts())
                counted += t.find("49 further messages not shown") != std::string::npos;
            EXPECT_EQ(counted, 1);
        } else {
            EXPECT_TRUE(texts.texts.empty());
        }
    }
}

TEST(PressurePort_report, lines_of_a_fixed_run) {
    // The results are filled in by hand and not fitted, so the expected text depends on the
    // formatting alone.
    pport_results r;
    r.add({1, 2, 3, 1.5, true, 1});
    // 10.125 is an exact tie in binary and is printed as 10.12, rounded to the even digit. As an
    // inactive marker it adds nothing to the sums but still counts in the divisor: sqrt(0.0625 /
    // 2) = 0.176777.
    r.add({-4.5, 0, 10.125, 7, false, 2});
    r.ppsp = {1.25f, 0};
    r.delta = {0.25f, 0};
    r.ppsp_corr = {1.5f, 0};
    r.delta_corr = {0, 0};
    r.order = 1;
    r.a0 = 0.5f, r.a1 = -0.25f;
    const std::string dashes(144, '-');
    const std::vector<std::string> expected{
        " ",
        "  ID  Active   X         Y         Z         Ptaps           Ppsp            Delta      "
        "    Ppsp,corr       Delta,corr",
        dashes,
        "  1       1      1.00    2.00    3.00               1.5            1.25            0.25 "
        "            1.5               0",
        "  2       0     -4.50    0.00   10.12                 7               0               0 "
        "              0               0",
        dashes,
        "Initial Dispersion = 0.176777, Final Dispersion = 0",
        " ",
        "Approximation   Ppsp,corr = Ppsp + A0 + Ppsp * A1",
        " ",
        "Where  A0 = 0.500000,  A1 = -0.250000",
        " ",
        "Maximum Absolute Deflection = 0, at N = 0 with Ppsp,corr = 0, at X = 0  &  Y = 0  &  Z = "
        "0",
        " "};
    EXPECT_EQ(tools::report_lines(r), expected);
    r.order = 0;
    EXPECT_EQ(tools::report_lines(r)[10], "Where  A0 = 0.500000,  D0 = 0.000000");
    r.order = 2;
    r.a2 = 2;
    EXPECT_EQ(tools::report_lines(r)[8],
              "Approximation   Ppsp,corr = Ppsp + A0 + Ppsp * A1 + Ppsp * Ppsp * A2");
    EXPECT_EQ(tools::report_lines(r)[10], "Where  A0 = 0.500000,  A1 = -0.250000,  A2 = 2.000000");
}

} // namespace
