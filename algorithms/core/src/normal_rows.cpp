/*
 * Gathers a linear fit's sums of products row by row and solves its normal equations. Each row
 * holds the parameters' factors, then the right side. Rows waiting in _block and rows handed over
 * in bulk pass through the same kernel into _sums, and the block is flushed before the sums are
 * read. The kernel is chosen once, at construction.
 */
#include "algorithms/core/normal_rows.h"

#include "count_check.h"
#include "lane_kernels.h"
#include "normal_solve.h"
#include "x86_lanes.h"

#include "api/generic_error.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

using sums_kernel = void (*)(const double *block, int rows, std::ptrdiff_t row_stride,
                             double *sums);
// Doubles per row of _sums and _block; a multiple of every lane width, so a kernel's last lane
// stays within its row.
constexpr int stride = 16;

namespace w2 {
constexpr int W = 2;
#include "normal_rows_body.h"
} // namespace w2

#ifdef VARNOK_X86_HAND_LANES
#pragma GCC push_options
#pragma GCC target("avx2")
namespace w4 {
constexpr int W = 4;
#include "normal_rows_body.h"
} // namespace w4
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace w8 {
constexpr int W = 8;
#include "normal_rows_body.h"
} // namespace w8
#pragma GCC pop_options
#endif

// The lanes of the processor's widest vectors (which tests may cap, see
// limit_lane_width), by the count of columns.
sums_kernel kernel_for(int columns) {
    // Entry 0 serves two columns, one parameter and the right side; 15 parameters give entry 14,
    // the last.
    const std::size_t at = std::size_t(columns - 2);
#ifdef VARNOK_X86_HAND_LANES
    // The reported lanes count floats and a double fills two of them, so 16 float lanes hold 8
    // doubles.
    const int float_lanes = algo::detail::lane_kernels_for_this_processor().lanes;
    if (float_lanes >= 16)
        return w8::kernels[at];
    if (float_lanes >= 8)
        return w4::kernels[at];
#endif
    return w2::kernels[at];
}

} // namespace

normal_rows::normal_rows(int params) : _params(params) {
    static_assert(max_params + 1 <= stride);
    if (params < 1 || params > max_params)
        qor::raise<qor::IndexError>(algo::detail::file_part(__FILE__), __LINE__);
    _kernel = kernel_for(params + 1);
    std::fill(std::begin(_block), std::end(_block), 0.0);
    clear();
}

void normal_rows::short_row() {
    qor::raise<qor::IndexError>(algo::detail::file_part(__FILE__), __LINE__);
}

void normal_rows::clear() {
    std::fill(std::begin(_sums), std::end(_sums), 0.0);
    _equations = _pending = 0;
}

// Must run before _sums is read or rows bypass the block, which keeps the sums in row order.
void normal_rows::flush() {
    if (_pending > 0)
        _kernel(_block, _pending, stride, _sums);
    _pending = 0;
}

void normal_rows::add_rows_at(std::span<const double> rows, int count, int row_stride) {
    if (count <= 0)
        return;
    // Kernels load whole lanes of up to 8 doubles: 5 columns may be read as 8, so each row must
    // extend to a multiple of 8.
    if (row_stride < _params + 1 || row_stride % 8 != 0)
        qor::raise<qor::IndexError>(algo::detail::file_part(__FILE__), __LINE__);
    algo::detail::require_size(rows.size(), std::int64_t(count) * row_stride);
    flush();
    _kernel(rows.data(), count, row_stride, _sums);
    _equations += count;
}

void normal_rows::normal_equations(std::span<double> matrix, std::span<double> rhs) {
    const int n = _params;
    algo::detail::require_size(matrix.size(), std::int64_t(n) * n);
    algo::detail::require_size(rhs.size(), n);
    flush();
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            // Entries below the diagonal are not complete sums, so only j >= i is read and then
            // mirrored.
            const double sum = _sums[i * stride + j];
            matrix[std::size_t(i) * n + j] = sum;
            matrix[std::size_t(j) * n + i] = sum;
        }
        rhs[std::size_t(i)] = _sums[i * stride + n];
    }
}

bool normal_rows::solve(std::span<double> solution) {
    algo::detail::require_size(solution.size(), _params);
    if (_equations < _params)
        return false;
    std::array<double, max_params * max_params> matrix;
    std::array<double, max_params> rhs;
    const std::size_t n = std::size_t(_params);
    // The solver overwrites its matrix, so it gets a copy; _sums survives and more rows can still
    // be added.
    normal_equations({matrix.data(), n * n}, {rhs.data(), n});
    return algo::detail::solve_normal_matrix({matrix.data(), n * n}, {rhs.data(), n}, {}, _params,
                                             solution, {});
}
