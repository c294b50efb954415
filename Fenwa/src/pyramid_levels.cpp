/*
 * Halves masked bitmaps and merges vector fields held at several levels into one field on a finer
 * grid. Both accumulate functions sample the coarser fields through field_splines, one spline per
 * component, after valid_cell has confirmed the coarse node. They differ in their start and scale:
 * pyramid_accumulate adds to what the target already holds and scales the coarse vectors up, while
 * multiscale_accumulate clears the target and adds the vectors unscaled. A true background flag
 * means that a pixel or node has no value.
 */
#include "fenwa/pyramid_levels.h"

#include "algorithms/core/spline_image.h"
#include "api/generic_error.h"

namespace fenwa {

namespace {

using vec2 = qor::idx<2, float>;

// The inside test must come first: its short circuit keeps background from being indexed outside
// the field.
bool valid_cell(const masked_vector_map &f, int i, int j) {
    return f.values.inside(i, j) && !f.background(i, j);
}

// Component 0 goes into x and component 1 into y. The mask is not handed over, so the values
// stored at background nodes also shape the curve near valid ones.
struct field_splines {
    spline_image x, y;
    explicit field_splines(const masked_vector_map &f) {
        x.assign_channel(f.values, 2, 0);
        y.assign_channel(f.values, 2, 1);
    }
};

} // namespace

// Integer division drops an odd last column or row: 133 x 119 becomes 66 x 59.
void bitmap_halve(bitmap &destination, const bitmap &source) {
    const int nx = source.nx() / 2, ny = source.ny() / 2;
    destination.values.resize(nx, ny);
    destination.background.resize(nx, ny);
    for (int i = 0; i < ny; ++i)
        for (int k = 0; k < nx; ++k) {
            double sum = 0;
            int n = 0;
            for (int b = 0; b < 2; ++b)
                for (int a = 0; a < 2; ++a)
                    if (source.active(2 * k + a, 2 * i + b)) {
                        sum += source.values(2 * k + a, 2 * i + b);
                        ++n;
                    }
            // The mean runs over active pixels alone: 4 and 6 beside two masked pixels give 5, not
            // 2.5. With none active the test avoids dividing by zero, and the pixel becomes
            // background.
            destination.values(k, i) = n ? float(sum / n) : 0.0f;
            destination.background(k, i) = n == 0;
        }
}

// Node k of level a lies at level-a pixel k * step; halving puts that pixel at
// (k * step - (d - 1) / 2) / d on level c, d = 2^(c - a), since a coarse pixel
// is the mean of a d x d block. Sampling at k / d - (1 - 1 / d) instead would
// read the coarse field (d - 1) * step level-a pixels away from the node.
void pyramid_accumulate(masked_vector_map &target, const std::vector<masked_vector_map> &fields,
                        int a, int step) {
    // An empty vector gives -1, so the loop is skipped and the target stays unchanged.
    const int last = int(fields.size()) - 1;
    for (int c = a + 1; c <= last; ++c) {
        const masked_vector_map &coarse = fields[std::size_t(c)];
        const field_splines s(coarse);
        const int d = 1 << (c - a);
        const double fd = d, half_block = (d - 1) / 2.0;
        for (int j = 0; j < target.ny(); ++j)
            for (int k = 0; k < target.nx(); ++k) {
                // Integer division picks the coarse node at or before this one: k = 5 with d = 4
                // tests node 1. A skipped node keeps the sum it has so far.
                if (target.background(k, j) || !valid_cell(coarse, k / d, j / d))
                    continue;
                // With step 8, d = 2 and k = 3 this is (24 - 0.5) / 16 = 1.46875 coarse nodes.
                const double x = (double(k) * step - half_block) / (fd * step);
                const double y = (double(j) * step - half_block) / (fd * step);
                vec2 &v = target.values(k, j);
                // One coarse pixel spans d pixels here, so a coarse shift of 0.5 at d = 4 adds 2.
                v = vec2(float(v[0] + fd * s.x.interpolated_value(x, y)),
                         float(v[1] + fd * s.y.interpolated_value(x, y)));
            }
    }
}

void multiscale_accumulate(masked_vector_map &target,
                           const std::vector<masked_vector_map> &fields) {
    if (fields.empty()) {
        target.reshape(0, 0);
        return;
    }
    target.reshape(fields[0].nx(), fields[0].ny());
    target.values.fill(vec2(0.0f));
    // Nodes start as background and are released by the first level that is valid there; one level
    // is enough.
    target.background.fill(true);
    for (std::size_t a = 0; a < fields.size(); ++a) {
        const masked_vector_map &level = fields[a];
        const field_splines s(level);
        const int c = 1 << a;
        for (int k = 0; k < target.ny(); ++k)
            for (int l = 0; l < target.nx(); ++l) {
                if (!valid_cell(level, l / c, k / c))
                    continue;
                // Node l = 6 of the target lies at 1.5 on level 2, where c = 4.
                const double x = float(l) / float(c), y = float(k) / float(c);
                vec2 &v = target.values(l, k);
                v = vec2(float(v[0] + s.x.interpolated_value(x, y)),
                         float(v[1] + s.y.interpolated_value(x, y)));
                target.background(l, k) = false;
            }
    }
}

// Flags are set but not cleared, so pixels that were background before stay so inside the region.
// The size check precedes the loops because roi is indexed with the image's ranges.
void mark_background_outside_roi(qor::image &image, const qor::arrayStore<bool, 2> &roi) {
    qor::arrayStore<bool, 2> &b = image.bkgr();
    if (!masked_ops::same_sizes(b, roi))
        qor::raise<qor::IndexError>(masked_ops::error_file, masked_ops::error_line);
    for (int j = 0; j < b.size[1]; ++j)
        for (int i = 0; i < b.size[0]; ++i)
            if (!roi(i, j))
                b(i, j) = true;
}

// Vectors double along with the grid. Source and target must be different objects, since the
// target is reshaped and written while the source's flags are still being read.
void field_double_bspline(const masked_vector_map &source, masked_vector_map &target) {
    const field_splines s(source);
    target.reshape(2 * source.nx(), 2 * source.ny());
    for (int i = 0; i < target.ny(); ++i)
        for (int j = 0; j < target.nx(); ++j) {
            // Node 5 samples at 2.5 but takes its flag from node 2.
            const double x = j * 0.5, y = i * 0.5;
            target.values(j, i) = vec2(float(2 * s.x.interpolated_value(x, y)),
                                       float(2 * s.y.interpolated_value(x, y)));
            target.background(j, i) = source.background(j / 2, i / 2);
        }
}

} // namespace fenwa
