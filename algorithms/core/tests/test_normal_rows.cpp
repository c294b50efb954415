#include "algorithms/core/normal_rows.h"

#include "algorithms/core/least_squares.h"

#include "api/generic_error.h"
#include "lane_width_limit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The same bits, or both NaN: which NaN a sum of two keeps (its sign) follows
// the operand order the compiler picks for an addition.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// A design of `params` columns (stored column by column) and its right side.
struct fit_case {
    int params, equations;
    std::vector<double> design, rhs;
};

enum class kind { plain, wide, singular, non_finite };

// Values of a few magnitudes with exact zeros and -0 among them; `wide`
// spreads them over 2^-60 to 2^60; `singular` repeats the first column in
// the last; `non_finite` puts NaN and infinities in a few places.
fit_case random_case(int params, int equations, kind k, std::mt19937 &rng) {
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> scale(k == kind::wide ? -60 : -3, k == kind::wide ? 60 : 3);
    std::uniform_int_distribution<int> pick(0, 40);
    fit_case c{params, equations, std::vector<double>(std::size_t(params) * equations),
               std::vector<double>(std::size_t(equations))};
    const auto value = [&] {
        const int p = pick(rng);
        return p == 0 ? 0.0 : p == 1 ? -0.0 : std::ldexp(u(rng), scale(rng));
    };
    for (double &v : c.design)
        v = value();
    for (double &v : c.rhs)
        v = value();
    if (k == kind::singular && params > 1)
        for (int r = 0; r < equations; ++r)
            c.design[std::size_t(params - 1) * equations + r] = c.design[std::size_t(r)];
    if (k == kind::non_finite) {
        const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
        std::uniform_int_distribution<std::size_t> at(0, c.design.size() - 1);
        for (double v : odd)
            c.design[at(rng)] = v;
        c.rhs[std::size_t(equations / 2)] = odd[0];
    }
    return c;
}

// The normal sums column by column, each in equation order.
double plain_sum(const double *a, const double *b, int n) {
    double sum = 0;
    for (int k = 0; k < n; ++k)
        sum += a[k] * b[k];
    return sum;
}

// The gathered normal equations and their solution against the plain sums and
// fit_linear_least_squares on the whole design, bit for bit, at every lane
// width: 1 to 1001 equations (blocks of rows filled, not filled and just
// over), 1 to 15 parameters, fewer equations than parameters, singular and
// non-finite designs; one gatherer per parameter count, cleared between cases.
TEST(Algorithms_NormalRows, sums_and_solutions_equal_the_plain_fit_bit_for_bit) {
    const int sizes[] = {1, 2, 3, 6, 7, 9, 63, 64, 65, 127, 129, 333, 1001};
    const int param_counts[] = {1, 2, 3, 4, 6, 7, 8, 9, 15};
    int checked = 0, solved = 0;
    for (int width : {4, 8, 16}) {
        const lane_width_limit limit(width);
        std::mt19937 rng{unsigned(width)};
        for (int params : param_counts) {
            normal_rows rows(params);
            for (int equations : sizes)
                for (kind k : {kind::plain, kind::wide, kind::singular, kind::non_finite}) {
                    const fit_case c = random_case(params, equations, k, rng);
                    rows.clear();
                    // The first third one at a time, the second filled, the rest
                    // held row by row.
                    const int single = equations / 3, filled = 2 * equations / 3;
                    std::vector<double> line(static_cast<std::size_t>(params));
                    for (int r = 0; r < single; ++r) {
                        for (int t = 0; t < params; ++t)
                            line[std::size_t(t)] = c.design[std::size_t(t) * equations + r];
                        rows.add(line, c.rhs[std::size_t(r)]);
                    }
                    const auto fill = [&](int r, double *d) {
                        for (int t = 0; t < params; ++t)
                            d[t] = c.design[std::size_t(t) * equations + r];
                        d[params] = c.rhs[std::size_t(r)];
                    };
                    rows.add_rows(filled - single, [&](int k, double *d) { fill(single + k, d); });
                    const int row_stride = params < 8 ? 8 : 16;
                    std::vector<double> held(std::size_t((equations - filled) * row_stride), 0.5);
                    for (int r = filled; r < equations; ++r)
                        fill(r, held.data() + std::size_t((r - filled) * row_stride));
                    rows.add_rows_at(held, equations - filled, row_stride);
                    ASSERT_EQ(rows.equations(), equations);
                    const auto where = [&] {
                        return "width " + std::to_string(width) + ", " + std::to_string(params) +
                               " parameters, " + std::to_string(equations) + " equations, kind " +
                               std::to_string(int(k));
                    };

                    std::vector<double> matrix(std::size_t(params * params)), rhs(params);
                    rows.normal_equations(matrix, rhs);
                    const auto column = [&](int t) {
                        return c.design.data() + std::size_t(t) * equations;
                    };
                    for (int i = 0; i < params; ++i) {
                        for (int j = 0; j < params; ++j)
                            ASSERT_TRUE(same_bits(matrix[std::size_t(i * params + j)],
                                                  plain_sum(column(std::min(i, j)),
                                                            column(std::max(i, j)), equations)))
                                << where() << ", entry " << i << ", " << j;
                        ASSERT_TRUE(same_bits(rhs[std::size_t(i)],
                                              plain_sum(column(i), c.rhs.data(), equations)))
                            << where() << ", right side " << i;
                    }

                    std::vector<double> ours(std::size_t(params), 42.0), plain = ours;
                    const bool fitted =
                        fit_linear_least_squares(c.design, c.rhs, params, equations, plain);
                    ASSERT_EQ(rows.solve(ours), fitted) << where();
                    for (int t = 0; t < params; ++t)
                        ASSERT_TRUE(same_bits(ours[std::size_t(t)], plain[std::size_t(t)]))
                            << where() << ", parameter " << t << ": " << ours[std::size_t(t)]
                            << " against " << plain[std::size_t(t)];
                    ++checked;
                    solved += fitted ? 1 : 0;
                }
        }
    }
    std::printf("%d fits compared, %d of them solved\n", checked, solved);
}

TEST(Algorithms_NormalRows, counts_and_short_arrays_raise) {
    EXPECT_THROW(normal_rows{0}, qor::IndexError);
    EXPECT_THROW(normal_rows{normal_rows::max_params + 1}, qor::IndexError);
    normal_rows rows(3);
    const double line[3] = {1, 2, 3};
    EXPECT_THROW(rows.add(std::span(line).first(2), 1), qor::IndexError);
    EXPECT_EQ(rows.equations(), 0);
    for (int r = 0; r < 3; ++r)
        rows.add(line, 1);
    std::vector<double> solution(2), matrix(9), rhs(3);
    EXPECT_THROW(rows.solve(solution), qor::IndexError);
    EXPECT_THROW(rows.normal_equations(std::span(matrix).first(8), rhs), qor::IndexError);
    EXPECT_THROW(rows.normal_equations(matrix, std::span(rhs).first(2)), qor::IndexError);
    const std::vector<double> held(16, 1.0);
    EXPECT_THROW(rows.add_rows_at(held, 3, 8), qor::IndexError);
    EXPECT_THROW(rows.add_rows_at(held, 4, 4), qor::IndexError);
    EXPECT_THROW(rows.add_rows_at(held, 1, 12), qor::IndexError);
    EXPECT_EQ(rows.equations(), 3);
}

} // namespace
