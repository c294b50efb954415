/*
 * Warps an image, its masks and its markers through a polynomial map. Markers go through the
 * inverse map, while an output pixel is traced to a source position, by the forward map or by a
 * blend of fits, and a sampler reads value and masks there. Results gather in separate stores and
 * replace the inputs only after the last row is sampled, since a row may read from anywhere in the
 * image. The three marker-moving warps share one course and differ in the sampler they hand to it;
 * apply_forward_map_bkgr runs a smaller one without ROI or markers.
 */
#include "algorithms/poly_map.h"

#include "algorithms/cubic_spline.h"
#include "algorithms/markers_stats.h"
#include "algorithms/point_matching.h"
#include "algorithms/polynomial_map.h"
#include "algorithms/subpixel_peak.h"
#include "count_check.h"
#include "row_workers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

// ---- Source positions ----

// Row y of output pixels carried through one map with a term count fixed per
// call (the switch leaves the loop); an invalid count leaves the positions.
void map_row(const poly_map2d &map, int terms, int y, int nx, double *sx, double *sy) {
    const double row = y;
    const auto run = [&](auto k) {
        for (int x = 0; x < nx; ++x) {
            // Seeded before the call because eval takes sx and sy as its outputs and may leave
            // them as they stand.
            sx[x] = x;
            sy[x] = row;
            map.eval(k, double(x), row, sx[x], sy[x]);
        }
    };
    switch (terms) {
    case 0:
        return run(std::integral_constant<int, 0>());
    case 1:
        return run(std::integral_constant<int, 1>());
    case 3:
        return run(std::integral_constant<int, 3>());
    case 6:
        return run(std::integral_constant<int, 6>());
    case 10:
        return run(std::integral_constant<int, 10>());
    default:
        return run(-1);
    }
}

// The source position of the blend: cubic_fit near the markers, giving way
// to quadratic_fit and then affine_fit with the distance E to the nearest
// moved marker.
class blend_positions {
  public:
    // The record's minimum and mean distance become the band limits _g and _f, with _F halfway.
    // Distances 10 and 30 give: cubic below 10, cubic to quadratic from 10 to 20, quadratic to
    // affine from 20 to 30, affine beyond.
    explicit blend_positions(const qor::markersArray &moved) {
        markers_stats record;
        clear_markers_stats(record);
        markers_geometry(moved, record);
        _g = record.min_distance;
        _f = record.mean_distance;
        _F = (_g + _f) / 2;
        for (const marker &m : moved.markers) {
            _x.push_back(m.x);
            _y.push_back(m.y);
        }
        _grid.build(_x.data(), _y.data(), int(_x.size()));
        // The grid finds nothing 1e5 or more away; only a set spread wider
        // than that needs the exact distance there.
        _scan_far = !(_f < 1e5);
    }

    // Changes no member, so the workers of warp can share one object.
    void row(int y, int nx, double *sx, double *sy) const {
        for (int x = 0; x < nx; ++x)
            position(x, y, sx[x], sy[x]);
    }

  private:
    double nearest(double x, double y) const {
        double d2 = 0;
        if (_grid.nearest(x, y, d2) >= 0)
            return std::sqrt(d2);
        if (!_scan_far)
            return 1e30; // beyond f either way
        // Stays at 1e30 when there are no markers, which selects the affine fit for any smaller
        // _f.
        double e = 1e30;
        for (std::size_t k = 0; k < _x.size(); ++k) {
            const double d = std::sqrt((_x[k] - x) * (_x[k] - x) + (_y[k] - y) * (_y[k] - y));
            if (d < e)
                e = d;
        }
        return e;
    }

    static double weight(double w) { return std::clamp(w, 0.0, 1.0); }

    void position(double x, double y, double &sx, double &sy) const {
        const double e = nearest(x, y);
        // The fits write to temporaries that start at the pixel itself, so a fit that wrote
        // nothing would add the unmoved position to the blend.
        double cx = x, cy = y, qx = x, qy = y, ax = x, ay = y;
        if (e < _g) {
            poly_map_eval_cubic(x, y, sx, sy);
        } else if (e > _f) {
            poly_map_eval_affine(x, y, sx, sy);
        } else if (_F <= e && e <= _f) {
            // The two weights add up to 1. With _F = 20 and _f = 30, e = 25 mixes half quadratic
            // and half affine; e = 20 is purely quadratic, which meets the band below without a
            // jump.
            const double span = _f - _F;
            // A band of no width belongs to the fit nearer the markers.
            const double wq = weight(span != 0 ? (_f - e) / span : 1);
            const double wa = weight(span != 0 ? (e - _F) / span : 0);
            poly_map_eval_quadratic(x, y, qx, qy);
            poly_map_eval_affine(x, y, ax, ay);
            sx = wq * qx + wa * ax;
            sy = wq * qy + wa * ay;
        } else {
            // Here _g <= e < _F. With _g = 10 and _F = 20, e = 12 takes 0.8 of the cubic and 0.2
            // of the quadratic fit.
            const double span = _F - _g;
            const double wc = weight(span != 0 ? (_F - e) / span : 1);
            const double wq = weight(span != 0 ? (e - _g) / span : 0);
            poly_map_eval_cubic(x, y, cx, cy);
            poly_map_eval_quadratic(x, y, qx, qy);
            sx = wc * cx + wq * qx;
            sy = wc * cy + wq * qy;
        }
    }

    double _g = 0, _f = 0, _F = 0;
    // Also true when _f is NaN, because the constructor negates the comparison.
    bool _scan_far = false;
    std::vector<double> _x, _y;
    nearest_point_grid _grid;
};

class source_positions {
  public:
    source_positions(int terms, bool macro, const qor::markersArray &moved) : _terms(terms) {
        // The blend needs both the macro flag and ten terms; in other cases _blend stays empty and
        // row uses forward_map with the given count.
        if (macro && terms == 10)
            _blend.emplace(moved);
    }
    void row(int y, int nx, double *sx, double *sy) const {
        if (_blend)
            _blend->row(y, nx, sx, sy);
        else
            map_row(forward_map, _terms, y, nx, sx, sy);
    }

  private:
    int _terms;
    std::optional<blend_positions> _blend;
};

// Markers take the inverse direction: the forward map leads from an output pixel to its source, so
// a source point lands in the output through the inverse. x and y start at the marker's own
// position, and m is written only after both are evaluated.
void move_markers(qor::markersArray &markers, int terms) {
    for (marker &m : markers.markers) {
        double x = m.x, y = m.y;
        poly_map_eval_inverse(terms, m.x, m.y, x, y);
        m.x = x;
        m.y = y;
    }
}

// ---- Sampling ----

// Inside when trunc(px) and trunc(py) index the image; false for NaN.
bool truncates_inside(double px, double py, int nx, int ny) {
    // Truncation goes toward zero, so -0.7 still indexes pixel 0 and the lower bound is -1,
    // exclusive. For nx = 100, 99.9 is inside and 100 is not.
    return px > -1.0 && px < double(nx) && py > -1.0 && py < double(ny);
}

// Bilinear value at pixel p = (i, j) + (fx, fy), in double; in the last
// column or row only the pixels that exist are read.
double bilinear(const float *p, std::ptrdiff_t stride, bool last_column, bool last_row,
                double fx, double fy) {
    // Blends along y first, then along x. A position just before pixel 0 arrives with a negative
    // fraction: fx = -0.5 weights the columns 1.5 and -0.5, which extends the slope past the
    // border.
    if (!last_column && !last_row)
        return (double(p[stride + 1]) * fy + double(p[1]) * (1 - fy)) * fx +
               (1 - fx) * (double(p[stride]) * fy + double(p[0]) * (1 - fy));
    // In the last column fx is ignored, so the value stays constant across the final pixel.
    if (!last_row)
        return double(p[stride]) * fy + double(p[0]) * (1 - fy);
    if (!last_column)
        return double(p[1]) * fx + double(p[0]) * (1 - fx);
    return p[0];
}

// Separate bits, so one flag byte can carry both conditions.
constexpr unsigned char any_background = 1, any_outside_roi = 2;

// Per source pixel (i, j): whether a pixel of its bilinear read set is
// background or outside the ROI (the read set clipped to the image).
std::vector<unsigned char> read_set_flags(const bool_store &bkgr, const bool_store *roi) {
    const int nx = bkgr.size[0], ny = bkgr.size[1];
    std::vector<unsigned char> flags(std::size_t(nx) * std::size_t(ny));
    algo::detail::for_rows(ny, std::int64_t(nx) * 8, [&](int, int j) {
        // Clamping pairs the last row with itself, which matches the pixels bilinear reads there;
        // i1 does the same for columns.
        const int j1 = std::min(j + 1, ny - 1);
        const bool *b0 = bkgr.row(j), *b1 = bkgr.row(j1);
        const bool *r0 = roi ? roi->row(j) : nullptr, *r1 = roi ? roi->row(j1) : nullptr;
        unsigned char *f = flags.data() + std::size_t(j) * std::size_t(nx);
        for (int i = 0; i < nx; ++i) {
            const int i1 = std::min(i + 1, nx - 1);
            const bool b = b0[i] | b0[i1] | b1[i] | b1[i1];
            // The ROI bit is set as soon as one of the four pixels is cleared, and stays 0 without
            // an ROI.
            const bool r = roi ? !(r0[i] & r0[i1] & r1[i] & r1[i1]) : false;
            f[i] = (b ? any_background : 0) | (r ? any_outside_roi : 0);
        }
    }, [](int) {});
    return flags;
}

// One output row: values and both masks.
struct out_row {
    // Borrowed row pointers into the result stores of warp, nx elements each.
    float *value;
    bool *bkgr;
    bool *roi;
};

// Bilinear sampling whose masks follow every pixel read: one background or non-ROI pixel in the
// read set marks the output. The flags are computed once at construction, so row needs a single
// lookup and can run on several workers.
class bilinear_sampler {
  public:
    bilinear_sampler(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                     bool roi_clear)
        : _data(data), _flags(read_set_flags(bkgr, &roi)), _nx(data.size[0]), _ny(data.size[1]),
          _outside_roi(!roi_clear) {}

    // About the operations per pixel.
    int cost() const { return 40; }

    void row(int, const double *sx, const double *sy, out_row out) const {
        const std::ptrdiff_t stride = _data.stride[1];
        for (int x = 0; x < _nx; ++x) {
            const double px = sx[x], py = sy[x];
            if (!truncates_inside(px, py, _nx, _ny)) {
                out.value[x] = 0;
                out.bkgr[x] = true;
                out.roi[x] = _outside_roi;
                continue;
            }
            const int i = int(px), j = int(py);
            out.value[x] = float(bilinear(_data.row(j) + i, stride, i == _nx - 1, j == _ny - 1,
                                          px - i, py - j));
            // The value above is kept even if background pixels contributed to it; only the masks
            // record that.
            const unsigned char f = _flags[std::size_t(j) * std::size_t(_nx) + std::size_t(i)];
            out.bkgr[x] = f & any_background;
            out.roi[x] = !(f & any_outside_roi);
        }
    }

  private:
    const float_store &_data;
    std::vector<unsigned char> _flags;
    int _nx, _ny;
    // ROI value for positions outside the image: cleared if the input ROI had a cleared pixel,
    // otherwise set, so that a full ROI stays full.
    bool _outside_roi;
};

// The image widened by `margin` pixels on every side, the border repeated.
float_store widened(const float_store &data, int margin) {
    const int nx = data.size[0], ny = data.size[1];
    float_store w(nx + 2 * margin, ny + 2 * margin);
    // With margin 3, rows 0 .. 3 of w all copy source row 0, and source pixel (x, y) lands at (x +
    // 3, y + 3). The image must not be empty, or the clamp has no valid range.
    for (int y = 0; y < ny + 2 * margin; ++y) {
        const float *s = data.row(std::clamp(y - margin, 0, ny - 1));
        float *d = w.row(y);
        std::fill_n(d, margin, s[0]);
        std::copy_n(s, nx, d + margin);
        std::fill_n(d + margin + nx, margin, s[nx - 1]);
    }
    return w;
}

// The 5 x 5 window reads two pixels to each side of an index that can be -1, so it reaches -3; at
// the far end it reaches size + 1.
constexpr int wide_margin = 3;

// y[2] + b[2] t + c[2] t^2 + d[2] t^3 of the spline through five values.
float centre_piece(const float *y, float t) {
    // The knots are one pixel apart and t counts from the third value, so t = 0 returns y[2]
    // itself.
    float b[5], c[5], d[5];
    algo::spline_coefficients(1.0f, y, 5, b, c, d);
    const float t2 = t * t, t3 = t2 * t;
    return y[2] + b[2] * t + c[2] * t2 + d[2] * t3;
}

// The mean of the two orders of splines over the 5 x 5 pixels around p.
float spline_5x5(const float *p, std::ptrdiff_t stride, float tx, float ty) {
    // First order: a spline down each column at ty, then one across the five results at tx.
    // Columns are gathered into line because centre_piece needs contiguous values.
    float line[5], across[5];
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 5; ++r)
            line[r] = p[(r - 2) * stride + (c - 2)];
        across[c] = centre_piece(line, ty);
    }
    const float first = centre_piece(across, tx);
    // Second order: rows first at tx, read in place, then down at ty. across is free again, as
    // first is already computed.
    for (int r = 0; r < 5; ++r)
        across[r] = centre_piece(p + (r - 2) * stride - 2, tx);
    const float second = centre_piece(across, ty);
    return (first + second) / 2.0f;
}

// Samples by mode: 0 takes the nearest pixel, 1 is bilinear, 2 averages two orders of splines, and
// others give 0. The variant flag changes the border rule of mode 1 and the spline routine of mode
// 2. The masks come from the nearest pixel in every mode.
class spline_sampler {
  public:
    spline_sampler(const float_store &data, const bool_store &bkgr, const bool_store &roi,
                   bool roi_clear, int mode, bool variant)
        : _data(data), _bkgr(bkgr), _roi(roi), _nx(data.size[0]), _ny(data.size[1]),
          _mode(mode), _variant(variant), _outside_roi(!roi_clear) {
        if (mode == 1 || mode == 2)
            _wide = widened(data, wide_margin);
        if (variant && mode == 2) {
            // One scratch set per worker, since rows run concurrently and knot_interval_spline
            // overwrites its set for each pixel.
            _scratch.resize(std::size_t(algo::detail::row_workers()));
            for (knot_scratch &k : _scratch) {
                k.x.resize(5);
                k.y.resize(5);
                k.window.resize(5, 5);
            }
        }
    }

    int cost() const { return _mode == 2 ? 2000 : 40; }

    void row(int worker, const double *sx, const double *sy, out_row out) {
        for (int x = 0; x < _nx; ++x) {
            const double px = sx[x], py = sy[x];
            // Adding 0.5 before truncating picks the nearest pixel: 3.6 becomes 4. Positions down
            // to just above -1.5 therefore count as inside.
            const double ax = px + 0.5, ay = py + 0.5;
            bool inside = truncates_inside(ax, ay, _nx, _ny);
            // The variant's bilinear read uses the image without a border, so trunc(px) must index
            // it too: px = -1.2 passes the test above but would read column -1.
            if (inside && _variant && _mode == 1)
                inside = truncates_inside(px, py, _nx, _ny);
            if (!inside) {
                out.value[x] = 0;
                out.bkgr[x] = true;
                out.roi[x] = _outside_roi;
                continue;
            }
            const int ri = int(ax), rj = int(ay);
            out.bkgr[x] = _bkgr(ri, rj);
            out.roi[x] = _roi(ri, rj);
            out.value[x] = value(worker, px, py, ri, rj);
        }
    }

  private:
    float value(int worker, double px, double py, int ri, int rj) {
        // From here trunc(px) and trunc(py) lie in -1 .. size - 1.
        const int i = int(px), j = int(py);
        switch (_mode) {
        case 0:
            return _data(ri, rj);
        case 1:
            if (_variant)
                return float(bilinear(_data.row(j) + i, _data.stride[1], i == _nx - 1,
                                      j == _ny - 1, px - i, py - j));
            // The last-column and last-row tests use image coordinates, so the repeated border is
            // read only when i or j is -1.
            return float(bilinear(wide_at(i, j), _wide.stride[1], i == _nx - 1, j == _ny - 1,
                                  px - i, py - j));
        case 2:
            if (_variant)
                return knot_interval_spline(_scratch[std::size_t(worker)], px, py, i, j);
            return spline_5x5(wide_at(i, j), _wide.stride[1], float(px - i), float(py - j));
        default:
            return 0;
        }
    }

    const float *wide_at(int i, int j) const {
        // Takes image coordinates; the margin shift makes indices from -3 to size + 2 valid.
        return _wide.row(j + wide_margin) + (i + wide_margin);
    }

    // Knots and window of spline_value_5x5, one set per worker.
    struct knot_scratch {
        qor::arrayStore<float, 1> x, y;
        float_store window;
    };

    float knot_interval_spline(knot_scratch &k, double px, double py, int i, int j) const {
        for (int n = 0; n < 5; ++n) {
            // Knots are absolute pixel coordinates, unlike the offsets used by spline_5x5: i = 10
            // gives 8 .. 12, and px is passed unshifted.
            k.x(n) = float(i - 2 + n);
            k.y(n) = float(j - 2 + n);
        }
        for (int r = 0; r < 5; ++r)
            std::copy_n(wide_at(i - 2, j - 2 + r), 5, k.window.row(r));
        float first = 0, second = 0;
        spline_value_5x5(float(px), float(py), k.x, k.y, k.window, first, second);
        return (first + second) / 2.0f;
    }

    const float_store &_data;
    const bool_store &_bkgr, &_roi;
    int _nx, _ny, _mode;
    bool _variant, _outside_roi;
    float_store _wide;
    std::vector<knot_scratch> _scratch;
};

// The course shared by the warps: markers first, then every output pixel from
// its source position, the results copied over the image at the end.
template <class MakeSampler>
void warp(float_store &data, bool_store &bkgr, bool_store &roi, qor::markersArray &markers,
          bool macro, MakeSampler make_sampler) {
    algo::detail::require_masks(data, bkgr, roi);
    const int terms = map_term_count;
    const int nx = data.size[0], ny = data.size[1];
    const bool roi_clear = mask_any_clear(roi);
    // Must precede source_positions, whose blend measures distances to the moved markers. An empty
    // image still gets its markers moved.
    move_markers(markers, terms);
    const source_positions positions(terms, macro, markers);
    if (nx == 0 || ny == 0)
        return;
    // Built only after the empty-image return, because widening needs at least one row and column.
    auto sampler = make_sampler(roi_clear);
    float_store value(nx, ny);
    bool_store out_bkgr(nx, ny), out_roi(nx, ny);
    // Positions of one row per worker; rows depend on nothing another writes.
    const std::size_t workers = std::size_t(algo::detail::row_workers());
    // Each worker owns a slice of nx positions, indexed by its number, and reuses it from row to
    // row.
    std::vector<double> sx(workers * std::size_t(nx)), sy(sx.size());
    algo::detail::for_rows(
        ny, std::int64_t(nx) * (sampler.cost() + (macro ? 200 : 0)),
        [&](int worker, int y) {
            double *px = sx.data() + std::size_t(worker) * std::size_t(nx);
            double *py = sy.data() + std::size_t(worker) * std::size_t(nx);
            positions.row(y, nx, px, py);
            sampler.row(worker, px, py, {value.row(y), out_bkgr.row(y), out_roi.row(y)});
        },
        [](int) {});
    // A separate pass: copying a row back earlier would change pixels that other rows still
    // sample.
    algo::detail::for_rows(ny, std::int64_t(nx) * 4, [&](int, int y) {
        std::copy_n(value.row(y), nx, data.row(y));
        std::copy_n(out_bkgr.row(y), nx, bkgr.row(y));
        std::copy_n(out_roi.row(y), nx, roi.row(y));
    }, [](int) {});
}

} // namespace

void apply_poly_map(float_store &data, bool_store &bkgr, bool_store &roi,
                    qor::markersArray &markers, bool macro) {
    warp(data, bkgr, roi, markers, macro,
         [&](bool roi_clear) { return bilinear_sampler(data, bkgr, roi, roi_clear); });
}

void apply_poly_map_spline(float_store &data, bool_store &bkgr, bool_store &roi,
                           qor::markersArray &markers, bool macro, int mode) {
    warp(data, bkgr, roi, markers, macro, [&](bool roi_clear) {
        return spline_sampler(data, bkgr, roi, roi_clear, mode, false);
    });
}

// Same modes as apply_poly_map_spline, but bilinear positions must truncate to an image pixel and
// the spline goes through spline_value_5x5.
void apply_poly_map_spline_5x5(float_store &data, bool_store &bkgr, bool_store &roi,
                               qor::markersArray &markers, bool macro, int mode) {
    warp(data, bkgr, roi, markers, macro, [&](bool roi_clear) {
        return spline_sampler(data, bkgr, roi, roi_clear, mode, true);
    });
}

// Uses the caller's term count instead of map_term_count and maps only values and background.
void apply_forward_map_bkgr(float_store &data, bool_store &bkgr, int terms) {
    if (!masked_ops::same_sizes(data, bkgr))
        qor::raise<qor::DimError>(algo::detail::file_part(__FILE__), __LINE__);
    const int nx = data.size[0], ny = data.size[1];
    if (nx == 0 || ny == 0)
        return;
    const std::vector<unsigned char> flags = read_set_flags(bkgr, nullptr);
    float_store value(nx, ny);
    bool_store out_bkgr(nx, ny);
    std::vector<double> sx(static_cast<std::size_t>(nx)), sy(static_cast<std::size_t>(nx));
    const std::ptrdiff_t stride = data.stride[1];
    for (int y = 0; y < ny; ++y) {
        map_row(forward_map, terms, y, nx, sx.data(), sy.data());
        float *v = value.row(y);
        bool *b = out_bkgr.row(y);
        for (int x = 0; x < nx; ++x) {
            const double px = sx[x], py = sy[x];
            // The result for rejected pixels is set first: 0 and background. It stands when the
            // position is outside or any pixel to be read is background, so background values
            // never enter an interpolated result.
            v[x] = 0;
            b[x] = true;
            if (!truncates_inside(px, py, nx, ny))
                continue;
            const int i = int(px), j = int(py);
            if (flags[std::size_t(j) * std::size_t(nx) + std::size_t(i)] & any_background)
                continue;
            v[x] = float(bilinear(data.row(j) + i, stride, i == nx - 1, j == ny - 1, px - i,
                                  py - j));
            b[x] = false;
        }
    }
    for (int y = 0; y < ny; ++y) {
        std::copy_n(value.row(y), nx, data.row(y));
        std::copy_n(out_bkgr.row(y), nx, bkgr.row(y));
    }
}
