#include "algorithms/camera/quasi_newton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A convex quadratic with a coupled pair; records every point it is asked at.
struct counted_quadratic {
    std::vector<double> centre{1, -2, 0.5, 3};
    std::vector<double> weight{1, 2, 0.5, 4};
    std::vector<std::vector<double>> calls;

    double operator()(std::span<const double> x) {
        calls.emplace_back(x.begin(), x.end());
        double f = 0.3 * (x[0] - centre[0]) * (x[1] - centre[1]);
        for (std::size_t i = 0; i < centre.size(); ++i)
            f += weight[i] * (x[i] - centre[i]) * (x[i] - centre[i]);
        return f;
    }
    objective_function function() {
        return [this](std::span<const double> x) { return (*this)(x); };
    }
};

TEST(Algorithms_QuasiNewton, convex_quadratic_ends_at_its_minimum) {
    counted_quadratic q;
    std::vector<double> x{0, 0, 0, 0};
    EXPECT_EQ(quasi_newton_minimize(q.function(), 4, 6, 400000, x), qn_converged);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(x[i], q.centre[i], 1e-5) << i;
    EXPECT_LT(q.calls.size(), 1000u);
}

TEST(Algorithms_QuasiNewton, evaluation_limit) {
    for (int limit : {1, 5, 8, 30}) {
        counted_quadratic q;
        std::vector<double> x{0, 0, 0, 0};
        EXPECT_EQ(quasi_newton_minimize(q.function(), 4, 6, limit, x), qn_evaluation_limit)
            << limit;
        // Gradients are taken whole, so the limit may be passed by one of them.
        EXPECT_LE(q.calls.size(), std::size_t(limit + 8)) << limit;
    }
}

TEST(Algorithms_QuasiNewton, start_probes_and_the_full_first_step) {
    counted_quadratic q;
    const std::vector<double> x0{0, 2, -0.05, 10};
    std::vector<double> x = x0;
    quasi_newton_minimize(q.function(), 4, 6, 400000, x);
    ASSERT_GE(q.calls.size(), 6u);
    EXPECT_EQ(q.calls[0], x0);
    const double hh = std::sqrt(9.537e-07);
    const double F = q(x0);
    std::vector<double> g(4);
    for (int i = 0; i < 4; ++i) {
        // A parameter below 0.1 in magnitude is probed with hh * 0.1.
        const double h = hh * std::max(std::fabs(x0[i]), 0.1);
        std::vector<double> probe = x0;
        probe[i] = x0[i] + h;
        EXPECT_EQ(q.calls[1 + i], probe) << "forward probe " << i;
        g[i] = (q(probe) - F) / h;
    }
    // The first trial is the full step along -g (identity Hessian).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(q.calls[5][i], x0[i] + 1.0 * -g[i]) << i;
}

TEST(Algorithms_QuasiNewton, flat_function_stops_after_central_differences) {
    // Nothing to descend: the forward gradient is 0, the method switches to
    // central differences once, then stops on rounding errors.
    int calls = 0;
    const objective_function flat = [&calls](std::span<const double>) {
        ++calls;
        return 5.0;
    };
    std::vector<double> x{1, 2, 3};
    EXPECT_EQ(quasi_newton_minimize(flat, 3, 6, 1000, x), qn_rounding_errors);
    EXPECT_EQ(calls, 1 + 3 + 6);
    EXPECT_EQ(x, (std::vector<double>{1, 2, 3}));
}

// Eleven parameters, coupled in pairs; the report's count is the calls made.
TEST(Algorithms_QuasiNewton, the_report_of_an_eleven_parameter_quadratic) {
    std::vector<double> centre(11);
    for (std::size_t i = 0; i < 11; ++i)
        centre[i] = 0.5 * double(i) - 2;
    const auto value = [&](std::span<const double> x) {
        double v = 0;
        for (std::size_t i = 0; i < 11; ++i) {
            const double d = x[i] - centre[i];
            v += (1 + 0.25 * double(i)) * d * d;
            if (i % 2)
                v += 0.4 * d * (x[i - 1] - centre[i - 1]);
        }
        return v;
    };
    std::vector<std::vector<double>> calls;
    std::vector<double> values;
    const objective_function f = [&](std::span<const double> x) {
        calls.emplace_back(x.begin(), x.end());
        values.push_back(value(x));
        return values.back();
    };
    struct Case {
        int limit, code;
    };
    for (const Case &c : {Case{400000, qn_converged}, Case{40, qn_evaluation_limit}}) {
        calls.clear();
        values.clear();
        const std::vector<double> x0(11, 1.0);
        std::vector<double> x = x0;
        quasi_newton_report report;
        EXPECT_EQ(quasi_newton_minimize(f, 11, 6, c.limit, x, report), c.code) << c.limit;
        EXPECT_EQ(report.code, c.code);
        EXPECT_EQ(report.evaluations, int(calls.size())) << c.limit;
        // The start, eleven forward probes (h = hh |x| for |x| = 1), then the
        // first trial: the whole step along -g, step length 1.
        ASSERT_GT(calls.size(), 12u);
        const double hh = std::sqrt(9.537e-07);
        for (std::size_t i = 0; i < 11; ++i) {
            const double g = (values[1 + i] - values[0]) / hh;
            EXPECT_EQ(calls[12][i], x0[i] + 1.0 * -g) << i;
        }
        if (c.code != qn_converged)
            continue;
        for (std::size_t i = 0; i < 11; ++i)
            EXPECT_NEAR(x[i], centre[i], 1e-6) << i;
        EXPECT_EQ(report.value, value(x));
        EXPECT_LT(report.gradient_norm, 1e-4);
        EXPECT_GE(report.digits, 6);
        EXPECT_LE(report.digits, -std::log10(9.537e-07));
    }
}

} // namespace
