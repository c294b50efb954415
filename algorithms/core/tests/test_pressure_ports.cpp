// Correction by pressure ports: disc means, the fits of order 0, 1 and 2, and
// the refusals.
#include "algorithms/core/pressure_ports.h"

#include "algorithms/core/quiet_mode.h"
#include "message_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

// An image filled from a function of column and row, with the two masks that the correction takes
// beside it. Both masks start all false; a test that wants background pixels sets them afterwards.
struct field {
    float_store data;
    bool_store bkgr, roi;
    field(int nx, int ny, std::function<float(int, int)> value)
        : data(nx, ny), bkgr(nx, ny), roi(nx, ny) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                data(x, y) = value(x, y);
                bkgr(x, y) = false;
                roi(x, y) = false; // never consulted
            }
    }
};

// Each triple is x, y and the tap pressure; ids count up from 1 in list order.
qor::markersArray ports_at(std::initializer_list<std::array<double, 3>> xyf, bool active = true) {
    qor::markersArray m;
    int id = 0;
    for (const auto &p : xyf)
        m.markers.emplace_back(p[0], p[1], 0.0, p[2], active, ++id);
    return m;
}

// The expected counts are the pixels whose centre lies within half the diameter of the disc's
// centre, the edge included: diameter 4 gives dx² + dy² <= 4, which is 13 pixels, and 2.999 gives
// the 3 x 3 block of 9.
TEST(PressurePorts_CorrectByPressurePorts, disc_sizes) {
    struct {
        float diameter;
        int pixels;
    } cases[] = {{7, 37}, {2.999f, 9}, {4, 13}};
    for (const auto &c : cases) {
        // One pixel of 1000 at each port: the mean is 1000 over the disc's count.
        field f(60, 20, [](int x, int y) { return (x % 20 == 10 && y == 10) ? 1000.0f : 0.0f; });
        // The bright pixels are at columns 10, 30 and 50 of row 10. The port at (30.4, 9.6) gets
        // the same count as the others only if its disc is centred on the nearest whole pixel,
        // (30, 10).
        qor::markersArray ports = ports_at({{10, 10, 1}, {30.4, 9.6, 2}, {50, 10, 3}});
        pport_table t;
        init_pport_table(t);
        int regime = 0;
        correct_by_pressure_ports(f.data, f.bkgr, f.roi, ports, t, regime, 0, c.diameter);
        ASSERT_EQ(t.port_count, 3) << c.diameter;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(t.p_psp[i], 1000.0f / float(c.pixels)) << c.diameter;
        EXPECT_EQ(t.diameter, c.diameter);
    }
}

// Four ports over an image whose value is the column: P = 10, 20, 30, 40.
struct PressurePorts_Fit : testing::Test {
    // A disc is symmetric about its centre column, so its mean over this image equals the port's
    // x.
    field f{50, 20, [](int x, int) { return float(x); }};
    pport_table t;
    int regime = 1;
    void run(std::initializer_list<double> taps, int order) {
        qor::markersArray ports;
        int k = 0;
        for (double tap : taps) {
            ports.markers.emplace_back(10.0 * (k + 1), 10.0, 0.0, tap, true, k + 1);
            ++k;
        }
        // The table is reset on each run, so results never carry over from an earlier fit.
        init_pport_table(t);
        correct_by_pressure_ports(f.data, f.bkgr, f.roi, ports, t, regime, order, 5);
    }
};

TEST_F(PressurePorts_Fit, order_0_shifts_every_pixel) {
    f.bkgr(0, 0) = true;
    run({12, 25, 31, 44}, 0);
    // The differences T - P are 2, 5, 1 and 4, and their mean is the shift of 3.
    EXPECT_FLOAT_EQ(t.a0, 3);
    // 46 is 2² + 5² + 1² + 4², the squared differences before the shift, divided by one less than
    // the four ports.
    EXPECT_FLOAT_EQ(t.d0, std::sqrt(46.0f / 3));
    EXPECT_EQ(t.regime, 1);
    EXPECT_FLOAT_EQ(f.data(0, 0), 3); // background too
    EXPECT_FLOAT_EQ(f.data(7, 3), 10);
    // delta_corr = P + 3 - T: 1, -2, 2, -1; the first of the two largest.
    EXPECT_EQ(t.max_port, 2);
    // The deflection keeps its sign although the largest is chosen by magnitude. Port numbers
    // count from 1, so port 2 is the one at x = 20, with a corrected value of 20 + 3.
    EXPECT_FLOAT_EQ(t.max_deflection, -2);
    EXPECT_FLOAT_EQ(t.max_x, 20);
    EXPECT_FLOAT_EQ(t.max_p_psp_corr, 23);
}

// Fits T = a0 + a1 P. The means are P = 25 and T = 28, the slope is 510 / 500 = 1.02, and a0 = 28
// - 1.02 * 25 = 2.5.
TEST_F(PressurePorts_Fit, order_1_least_squares) {
    regime = 0;
    run({12, 25, 31, 44}, 1);
    EXPECT_NEAR(t.a1, 1.02, 1e-5);
    EXPECT_NEAR(t.a0, 2.5, 1e-4);
    // The residuals -0.7, 2.1, -2.1 and 0.7 have squares adding up to 9.8, which over 4 - 2
    // degrees of freedom gives 4.9. The 2000 is the determinant 4 * 3000 - 100².
    EXPECT_NEAR(t.d1, std::sqrt(4.9) * std::sqrt(4.0 / 2000), 1e-4);
    EXPECT_NEAR(t.d0, std::sqrt(4.9) * std::sqrt(3000.0 / 2000), 1e-3);
    EXPECT_NEAR(t.p_psp_corr[1], 2.5 + 1.02 * 20, 1e-4);
    EXPECT_FLOAT_EQ(f.data(7, 3), 7); // regime 0: not corrected
}

// The taps are exactly 0.01 P², so the parabola passes through all four ports and column 30
// becomes 0.01 * 900 = 9.
TEST_F(PressurePorts_Fit, order_2_cramer) {
    run({1, 4, 9, 16}, 2);
    EXPECT_NEAR(t.a0, 0, 1e-3);
    EXPECT_NEAR(t.a1, 0, 1e-4);
    EXPECT_NEAR(t.a2, 0.01, 1e-6);
    EXPECT_NEAR(f.data(30, 3), 9, 1e-3);
    // run() has cleared the table, so this exact 0 is also what a field that the fit never wrote
    // would show.
    EXPECT_EQ(t.d0, 0);
}

// Each case must give its one message, set regime to -1 and leave the image as it was, even though
// regime 1 asks for a correction. With equal means of 5 the determinant 3 * 75 - 15² is 0, so no
// line or parabola can be fitted.
TEST(PressurePorts_CorrectByPressurePorts, refusals) {
    struct {
        const char *what;
        std::function<float(int, int)> value;
        std::vector<std::array<double, 3>> ports;
        int order;
        std::vector<std::string> texts;
    } cases[] = {
        {"two active ports",
         [](int x, int) { return float(x); },
         {{5, 5, 1}, {10, 5, 1}},
         1,
         {"Markers Number is less than 3 !"}},
        {"every disc outside",
         [](int x, int) { return float(x); },
         {{-50, 5, 1}, {-60, 5, 1}, {500, 5, 1}},
         1,
         {"Data Error. No Image Points Found."}},
        {"one disc outside",
         [](int x, int) { return float(x); },
         {{5, 5, 1}, {10, 5, 1}, {500, 5, 1}},
         1,
         {"Active markers number is less than 3 !"}},
        {"equal means, order 1",
         [](int, int) { return 5.0f; },
         {{5, 5, 1}, {10, 5, 2}, {15, 5, 3}},
         1,
         {"Data Error. Precision failed (1)"}},
        {"equal means, order 2",
         [](int, int) { return 5.0f; },
         {{5, 5, 1}, {10, 5, 2}, {15, 5, 3}},
         2,
         {"Data Error. Precision failed (2)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        algo::quiet_guard quiet; // shown all the same
        message_recorder messages;
        field f(20, 10, c.value);
        // Copied before the call, because the correction works on the image in place.
        const std::vector<float> before(f.data.data, f.data.data + f.data.count);
        qor::markersArray ports;
        for (const auto &p : c.ports)
            ports.markers.emplace_back(p[0], p[1], 0.0, p[2], true, int(ports.markers.size()) + 1);
        pport_table t;
        init_pport_table(t);
        int regime = 1;
        correct_by_pressure_ports(f.data, f.bkgr, f.roi, ports, t, regime, c.order, 3);
        EXPECT_EQ(messages.texts, c.texts);
        EXPECT_EQ(regime, -1);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), f.data.data));
    }
}

TEST(PressurePorts_CorrectByPressurePorts, at_most_1000_ports) {
    message_recorder messages;
    field f(40, 30, [](int x, int y) { return float(x + y); });
    qor::markersArray ports;
    // One port more than the table holds. The grid is 40 wide, so the last port falls in row 25 of
    // 30 and every disc has its centre inside the image.
    for (int i = 0; i < 1001; ++i)
        ports.markers.emplace_back(i % 40, (i / 40) % 30, 0.0, 1.0, true, i + 1);
    auto t = std::make_unique<pport_table>();
    init_pport_table(*t);
    int regime = 0;
    correct_by_pressure_ports(f.data, f.bkgr, f.roi, ports, *t, regime, 1, 3);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Markers Number is limited by 1000 !"}));
    EXPECT_EQ(t->port_count, 1000);
    // Too many ports is not a refusal: the message appears, 1000 ports are used and regime keeps
    // its value instead of turning -1.
    EXPECT_EQ(regime, 0);
}

} // namespace
