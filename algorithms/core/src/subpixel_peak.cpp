/*
 * Searches a square grid two pixels wide, centred on a given pixel, for the point where the
 * interpolated image is largest. Each grid value is the mean of two 5x5 spline interpolations, one
 * down the columns and then across, the other along the rows and then down. Splines are shared by
 * the grid points of a block and rebuilt only when the grid rows enter another band, except the
 * across splines, which follow every grid row. spline_value_5x5 does both interpolations for a
 * single point and returns them unaveraged.
 */
#include "algorithms/core/subpixel_peak.h"

#include "algorithms/core/cubic_spline.h"
#include "algorithms/core/quiet_mode.h"
#include "count_check.h"
#include "spline_block.h"

#include "daxo/messages.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using algo::detail::block_splines;
using algo::detail::block_start;
using algo::detail::set_knots;
using algo::detail::spline5;

void peak_on_grid(const float_store &image, int x0, int y0, float &x_out, float &y_out, int points,
                  float step, const char *name) {
    const int nx = image.size[0], ny = image.size[1];
    // Rows 3 to ny - 4 pass, so with ny = 10 only y0 from 3 to 6 goes unreported. A failed test is
    // only reported: the search still runs unless the image is under 5 pixels in a direction.
    const bool rows_out = y0 < 3 || y0 > ny - 4, columns_out = x0 < 3 || x0 > nx - 4;
    if (rows_out || columns_out) {
        // Once per call, not per grid point.
        qor::message_flood_guard once;
        if (rows_out)
            algo::report_always(std::string(name) + " : index jj out of range");
        if (columns_out)
            algo::report_always(std::string(name) + " : index ii out of range");
    }
    if (nx < 5 || ny < 5) {
        x_out = float(x0);
        y_out = float(y0);
        return;
    }

    // Grid columns: position and the block each falls in (starts ascend with x).
    std::vector<float> xs(points);
    std::vector<int> block_of(points);
    std::vector<block_splines> blocks;
    std::vector<int> lefts;
    for (int j = 0; j < points; ++j) {
        // The grid runs from x0 - 1 to x0 + 1: with 41 points and a step of 0.05, j = 20 lands on
        // x0.
        xs[j] = (float(x0) - 1.0f) + float(j) * step;
        const int left = block_start(xs[j], nx);
        if (lefts.empty() || lefts.back() != left)
            lefts.push_back(left);
        block_of[j] = int(lefts.size()) - 1;
    }
    blocks.resize(lefts.size());

    // Per grid column, the row splines' values at its x, over y: they change only
    // when the grid rows enter another band of blocks.
    std::vector<spline5> down(points);
    int band = -1;
    float best = -1e30f;
    for (int a = 0; a < points; ++a) {
        const float y = (float(y0) - 1.0f) + float(a) * step;
        const int top = block_start(y, ny);
        if (top != band) {
            band = top;
            for (std::size_t k = 0; k < blocks.size(); ++k)
                blocks[k].build(image, lefts[k], top);
            for (int j = 0; j < points; ++j) {
                const block_splines &B = blocks[block_of[j]];
                spline5 &s = down[j];
                set_knots(s, top);
                for (int r = 0; r < 5; ++r)
                    s.v[r] = B.rows[r].at(xs[j]);
                s.fit();
            }
        }
        // The knot values of `across` depend on y, so it is refitted for each grid row, while
        // `down` holds for the whole band.
        for (block_splines &B : blocks) {
            for (int c = 0; c < 5; ++c)
                B.across.v[c] = B.columns[c].at(y);
            B.across.fit();
        }
        for (int j = 0; j < points; ++j) {
            const float value1 = blocks[block_of[j]].across.at(xs[j]);
            const float value2 = down[j].at(y);
            const float v = (value1 + value2) * 0.5f;
            // The strict test keeps the first of equal maxima: smallest y, then smallest x. NaN
            // never passes it.
            if (v > best) {
                best = v;
                x_out = xs[j];
                y_out = y;
            }
        }
    }
}

} // namespace

void spline_value_5x5(float x, float y, const qor::arrayStore<float, 1> &x_knots,
                      const qor::arrayStore<float, 1> &y_knots, const float_store &block,
                      float &value1, float &value2) {
    using algo::detail::require_size;
    require_size(x_knots.count, 5);
    require_size(y_knots.count, 5);
    if (block.size[0] < 5 || block.size[1] < 5)
        qor::raise<qor::IndexError>(algo::detail::file_part(__FILE__), __LINE__);

    spline5 line, across, down;
    set_knots(across, x_knots.data);
    set_knots(down, y_knots.data);
    // Columns first, then across.
    set_knots(line, y_knots.data);
    // The block is indexed column first, so c steps along x and r along y; `line` needs the y
    // knots here and the x knots in the second pass.
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 5; ++r)
            line.v[r] = block(c, r);
        line.fit();
        across.v[c] = line.at(y);
    }
    across.fit();
    value1 = across.at(x);
    // Rows first, then down.
    set_knots(line, x_knots.data);
    for (int r = 0; r < 5; ++r) {
        std::copy_n(block.row(r), 5, line.v);
        line.fit();
        down.v[r] = line.at(x);
    }
    down.fit();
    value2 = down.at(y);
}

void BiCubic40(const float_store &image, int x0, int y0, float &x, float &y) {
    peak_on_grid(image, x0, y0, x, y, 41, 0.05f, "BiCubic40");
}

void BiCubic100(const float_store &image, int x0, int y0, float &x, float &y) {
    peak_on_grid(image, x0, y0, x, y, 101, 0.02f, "BiCubic100");
}

void BiCubic1000(const float_store &image, int x0, int y0, float &x, float &y) {
    peak_on_grid(image, x0, y0, x, y, 1001, 0.002f, "BiCubic100");
}
