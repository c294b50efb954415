/*
 * Moves markers onto the centre of the feature they mark, by correlating the image around them
 * with a drawn template. A marker_reviser is sized first, then given a cross, pit or bump
 * template, and then run over an image's active markers. For each it cuts a window, correlates,
 * takes the highest pixel and hands it to Precise_centroid, which refines it to a fraction of a
 * pixel with the quadratic from Approx_surface. Window, template, surface and mask are reused
 * between markers, so one object can't serve two runs at once.
 */
#include "fenwa/marker_reviser.h"

#include "api/log.h"
#include "fenwa/cell_aligner.h"
#include "fenwa/lsq_fit.h"

#include <jama/jama_qr.h>
#include <tnt/tnt_array1d.h>
#include <tnt/tnt_array2d.h>

#include <cmath>

namespace fenwa {

namespace {

// The truncated single-precision distance of (x, y) from the square's own
// centre (W / 2, H / 2): measured from ((W - 1) / 2, (H - 1) / 2) the cone
// leans half a pixel up and left and every bump marker ends that far off.
int distance_from_middle(int x, int y, int w, int h) {
    const int e = y - h / 2, f = x - w / 2;
    return int(std::sqrt(float(e * e + f * f)));
}

} // namespace

marker_reviser::marker_reviser(int n) {
    resize(n);
}

// Resets the template to a blank field of ones, so a template has to be drawn again after every
// resize. A size of 0 makes revise_marker refuse.
void marker_reviser::resize(int n) {
    W = H = 4 * n;
    correlator.resize(W, H);
    for (float_store *s : {&window, &templ, &surface})
        s->resize(W, H);
    mask.resize(W, H);
    templ.fill(1.0f);
}

// Draws a dark cross three pixels wide, darkest along its middle line. Each bar is 2 * (a / 2) + 1
// long, so a = 8 and a = 9 both give 9 pixels.
void marker_reviser::make_cross_template(int a) {
    const int cx = W / 2, cy = H / 2, h = a / 2;
    templ.fill(1.0f);
    const auto put = [&](int x, int y, float v) {
        if (templ.inside(x, y))
            templ(x, y) = v;
    };
    for (int x = cx - h; x <= cx + h; ++x) {
        put(x, cy, 0.5f);
        put(x, cy - 1, 0.7f);
        put(x, cy + 1, 0.7f);
    }
    // The vertical bar wins where they overlap.
    for (int y = cy - h; y <= cy + h; ++y) {
        put(cx, y, 0.5f);
        put(cx - 1, y, 0.7f);
        put(cx + 1, y, 0.7f);
    }
}

void marker_reviser::make_pit_template(int a) {
    const int cx = W / 2, cy = H / 2, h = a / 2;
    templ.fill(1.0f);
    for (int y = cy - h; y <= cy + h; ++y)
        for (int x = cx - h; x <= cx + h; ++x)
            if (templ.inside(x, y) && distance_from_middle(x, y, W, H) <= a)
                templ(x, y) = 0.1f;
}

void marker_reviser::make_bump_template(int a) {
    const int cx = W / 2, cy = H / 2, h = a / 2;
    templ.fill(0.1f);
    for (int y = cy - h; y <= cy + h; ++y)
        for (int x = cx - h; x <= cx + h; ++x) {
            const int d = distance_from_middle(x, y, W, H);
            // The value falls linearly from the centre: with a = 10 it is 1.0 in the middle and
            // 0.5 at distance 5. Here a must be positive, as it is the divisor.
            if (templ.inside(x, y) && d <= a)
                templ(x, y) = float(a - d) / float(a);
        }
}

// A marker that can't be revised keeps its position; the result is not reported.
void marker_reviser::revise_image(qor::image &im) {
    for (::marker &m : im.markers.markers)
        if (m.active)
            revise_marker(im, m);
}

bool marker_reviser::revise_marker(qor::image &im, ::marker &m) {
    if (W <= 0 || !im.has_bkgr())
        return false;
    // Floor rounds negative positions the same way as positive ones. The window is cut around this
    // whole pixel, so the old fraction plays no part in the new position.
    const int x0 = int(std::floor(m.x)), y0 = int(std::floor(m.y));
    const qor::arrayStore<bool, 2> &bkgr = im.bkgr_const();
    const float_store *values = im.data_store;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const int px = x0 + j - W / 2, py = y0 + i - H / 2;
            if (bkgr.inside(px, py) && !bkgr(px, py)) {
                window(j, i) = values && values->inside(px, py) ? (*values)(px, py) : 0.0f;
                mask(j, i) = false;
            } else {
                window(j, i) = 0.0f;
                mask(j, i) = true;
            }
        }
    // The pixels outside take the mean of those inside: as zeros they would
    // make an edge that outweighs the marker and pulls the peak outside.
    double sum = 0;
    int inside = 0;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j)
            if (!mask(j, i)) {
                sum += window(j, i);
                ++inside;
            }
    if (inside == 0)
        return false;
    const float mean = float(sum / inside);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j)
            if (mask(j, i))
                window(j, i) = mean;
    correlation_surface(correlator, surface, window, templ, true, true);
    int px = 0, py = 0;
    float best = -1e10f;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j)
            if (surface(j, i) > best) {
                best = surface(j, i);
                px = j;
                py = i;
            }
    double rx = px, ry = py;
    // Half-width 4 / 2 = 2 gives a 5 x 5 patch around the peak, less its masked pixels.
    if (!Precise_centroid(bitmap(surface, mask), rx, ry, 4))
        return false;
    const double dx = rx - W / 2, dy = ry - H / 2;
    // A shift beyond a quarter of the window is refused.
    if (std::fabs(dx) > W / 4 || std::fabs(dy) > H / 4)
        return false;
    // The peak moves opposite to the feature, hence the minus. With W = 64, x0 = 100 and rx =
    // 29.5, dx is -2.5 and the marker goes to 102.5.
    m.x = x0 - dx;
    m.y = y0 - dy;
    return true;
}

bool Approx_surface(const bitmap &store, qor::idx<2, int> corner1, qor::idx<2, int> corner2,
                    std::vector<double> &c) {
    std::vector<sample_point> points;
    std::vector<double> z;
    // Both corners are inclusive, and coordinates stay those of the store, so an extremum found
    // from c needs no shifting back.
    for (int y = corner1[1]; y <= corner2[1]; ++y)
        for (int x = corner1[0]; x <= corner2[0]; ++x)
            if (store.active(x, y)) {
                points.emplace_back(x, y);
                z.push_back(store.values(x, y));
            }
    const lsq_fit fit(quadratic_basis, 6);
    // A flat window normalises to NaN; such a fit must not move the marker.
    const auto finite = [](const std::vector<double> &v) {
        for (double d : v)
            if (!std::isfinite(d))
                return false;
        return true;
    };
    if (!fit.fit(points, z, c) || !finite(c)) {
        get_log().set_level(4).write("Approx_surface:Can't find LSQ fit");
        return false;
    }
    int worst = -1;
    // The residual goes to the log and has no say in the result.
    const double error = fit.residual(points, z, c, worst);
    get_log()
        .set_level(4)
        .write("Approx_surface:Gauss approximation: error=")
        .write(error)
        .write(" maximum at:")
        .write(worst);
    return true;
}

// Takes x and y as the starting point and overwrites them on success alone.
bool Precise_centroid(const bitmap &store, double &x, double &y, int a) {
    const qor::idx<2, int> corner1(int(x - a / 2), int(y - a / 2));
    const qor::idx<2, int> corner2(int(x + a / 2), int(y + a / 2));
    std::vector<double> c;
    if (!Approx_surface(store, corner1, corner2, c))
        return false;
    // Opposite curvatures along x and y mean a saddle.
    if (c[3] * c[4] < 0) {
        get_log().set_level(4).write("Precise_centroid: no extremal point");
        return false;
    }
    // Setting both derivatives to zero gives 2 c3 x + c5 y = -c1 and c5 x + 2 c4 y = -c2. For -(x
    // - 3)^2 - (y - 5)^2, c1 = 6, c2 = 10 and c3 = c4 = -1, which yields (3, 5).
    TNT::Array2D<double> m(2, 2);
    m[0][0] = 2 * c[3];
    m[0][1] = c[5];
    m[1][0] = c[5];
    m[1][1] = 2 * c[4];
    TNT::Array1D<double> b(2);
    b[0] = -c[1];
    b[1] = -c[2];
    const JAMA::QR<double> qr(m);
    if (!qr.isFullRank()) {
        get_log().set_level(4).write("Precise_centroid:Can't solve the equation");
        return false;
    }
    const TNT::Array1D<double> s = qr.solve(b);
    // An extremum more than a pixels from the start lies outside the fitted patch, where the
    // quadratic is mere extrapolation.
    if ((s[0] - x) * (s[0] - x) + (s[1] - y) * (s[1] - y) > double(a) * a) {
        get_log().set_level(4).write("Precise_centroid:extreem is beyound scope");
        return false;
    }
    x = s[0];
    y = s[1];
    return true;
}

} // namespace fenwa
