/*
 * Finds small bright or dark marks in an image and stores their positions in its marker list. The
 * image is turned into a work plane where marks of either kind stand out as high values; ring
 * means are subtracted to remove the local background, while a mask collects the pixels that are
 * ruled out. An entropy threshold and a test for isolated pixels extend the mask, and a scan turns
 * what is still clear into candidates. These move to a centroid measured on the original image and
 * join the markers kept from before. Masked pixels are not cleared again, so the order of the
 * steps matters.
 */
#include "qor/marker_detection.h"

#include "api/generic_error.h"
#include "api/image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Tries each bin t as a split into 0..t and t+1..n-1 and returns the one with the largest sum of
// the two entropies; a tie keeps the lower bin. With histogram {2, 2, 0, 0} and N = 4, t = 0 gives
// 0, t = 1 gives one bit and later bins only equal it, so the result is 1. An empty histogram
// returns 0.
int max_entropy_threshold(const std::vector<double>& histogram, int N) {
    const int n = int(histogram.size());
    std::vector<double> p(histogram.size());
    for (int j = 0; j < n; ++j)
        p[j] = histogram[j] / N;
    const double ln2 = std::log(2.0);
    int best_t = 0;
    double best = 0.0;
    for (int t = 0; t < n; ++t) {
        double P1 = 0.0, P2 = 0.0;
        for (int j = 0; j <= t; ++j)
            P1 += p[j];
        for (int j = t + 1; j < n; ++j)
            P2 += p[j];
        // A side without weight adds no entropy, which avoids a division by zero; empty bins are
        // skipped because the logarithm of 0 is not finite.
        double s1 = 0.0, s2 = 0.0;
        if (P1 > 0)
            for (int j = 0; j <= t; ++j) {
                const double q = p[j] / P1;
                if (q > 0)
                    s1 += q * (std::log(q) / ln2);
            }
        if (P2 > 0)
            for (int j = t + 1; j < n; ++j) {
                const double q = p[j] / P2;
                if (q > 0)
                    s2 += q * (std::log(q) / ln2);
            }
        const double E = -s1 + -s2;
        if (t == 0 || E > best) {
            best = E;
            best_t = t;
        }
    }
    return best_t;
}

namespace {

// Work values and the local mask over the whole image, row stride W.
struct work_planes {
    int W, H;
    std::vector<float> v;
    std::vector<char> mask; // 1: can no longer belong to a marker
    float* row(int y) { return v.data() + std::ptrdiff_t(y) * W; }
    char* mrow(int y) { return mask.data() + std::ptrdiff_t(y) * W; }
};

// Subtracts the mean of the square ring of half-side k from every pixel of the
// inner region outside the background. Pairs of opposite ring pixels are added
// in single precision, the pair sums in double, per pixel in the same order;
// the loops run along rows so that a whole row accumulates at once.
void subtract_ring(work_planes& wp, const qor::arrayStore<bool, 2>& bkgr, int w, int k,
                   std::vector<float>& S, std::vector<double>& acc) {
    const int W = wp.W, H = wp.H;
    // The rings are read from a copy: v is rewritten row by row, and later rows would otherwise
    // see values already reduced.
    S = wp.v;
    // The ring has 8k pixels: two columns of 2k + 1 and, without the corners, two rows of 2k - 1.
    // For k = 2 that is 10 + 6 = 16.
    const double scale = 1.0 / (8 * k);
    for (int y = w; y < H - w; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int j = -k; j <= k; ++j) {
            const float* r = S.data() + std::ptrdiff_t(y + j) * W;
            for (int x = w; x < W - w; ++x)
                acc[x] += double(r[x - k] + r[x + k]);
        }
        const float* top = S.data() + std::ptrdiff_t(y - k) * W;
        const float* bottom = S.data() + std::ptrdiff_t(y + k) * W;
        for (int i = -k + 1; i <= k - 1; ++i)
            for (int x = w; x < W - w; ++x)
                acc[x] += double(top[x + i] + bottom[x + i]);
        float* v = wp.row(y);
        char* m = wp.mrow(y);
        const bool* b = bkgr.row(y);
        for (int x = w; x < W - w; ++x) {
            if (b[x])
                continue;
            const float r = v[x] - float(acc[x] * scale);
            // A pixel below its ring mean is ruled out for good. One equal to it becomes 0 but
            // stays clear, so flat areas are left to the later steps.
            if (r < 0) {
                v[x] = 0.0f;
                m[x] = 1;
            } else {
                v[x] = r;
            }
        }
    }
}

// True when some pixel on the square ring of half-side r around (x, y) is clear.
bool ring_has_clear(const std::vector<char>& M, int W, int x, int y, int r) {
    // These rows include the corners, so the column loop leaves them out. Nothing is clipped: the
    // caller must stay r pixels away from the edge.
    const char* top = M.data() + std::ptrdiff_t(y - r) * W;
    const char* bottom = M.data() + std::ptrdiff_t(y + r) * W;
    for (int i = x - r; i <= x + r; ++i)
        if (!top[i] || !bottom[i])
            return true;
    for (int j = y - r + 1; j <= y + r - 1; ++j) {
        const char* row = M.data() + std::ptrdiff_t(j) * W;
        if (!row[x - r] || !row[x + r])
            return true;
    }
    return false;
}

// The intensity centroid of the window around a candidate; a window without
// weight leaves the candidate where it is.
void refine(marker& c, const qor::image& img, bool peaks, int w, double vmin) {
    const qor::arrayStore<float, 2>& data = img.data_const();
    const qor::arrayStore<bool, 2>& bkgr = img.bkgr_const();
    const int W = data.size[0], H = data.size[1];
    // For w = 4 and c.x = 10 the half width is 2 and columns 8 to 11 are summed, x1 being
    // exclusive.
    const double half = std::max(w, 2) * 0.5;
    const int x0 = int(std::max(0.0, c.x - half)), x1 = int(std::min(double(W - 1), c.x + half));
    const int y0 = int(std::max(0.0, c.y - half)), y1 = int(std::min(double(H - 1), c.y + half));
    if (x1 <= x0 || y1 <= y0)
        return;
    auto value = [&](int x, int y) { return bkgr(x, y) ? vmin : double(data(x, y)); };
    // m becomes the base level of the window, the lowest value for peaks and the highest for pits,
    // so that no weight is negative.
    double m = value(x0, y0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            m = peaks ? std::min(m, value(x, y)) : std::max(m, value(x, y));
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double wt = peaks ? value(x, y) - m : m - value(x, y);
            sx += x * wt;
            sy += y * wt;
            sw += wt;
        }
    if (sw == 0.0)
        return;
    c.x = sx / sw;
    c.y = sy / sw;
}

} // namespace

int detect_markers(qor::image& img, const qor::automark_options& options) {
    const int shape = options.markers_shape;
    const int w = options.markers_width;
    // This and the other early returns leave img.markers untouched, so a result of 0 does not mean
    // that the list is empty.
    if ((shape != 0 && shape != 1) || w < 1)
        return 0;
    const bool peaks = shape == 0;

    double vmin, vmax;
    img.min_max(vmin, vmax);
    const qor::arrayStore<float, 2>& data = img.data_const();
    const qor::arrayStore<bool, 2>& bkgr = img.bkgr_const();
    if (bkgr.size[0] != data.size[0] || bkgr.size[1] != data.size[1])
        qor::raise<qor::DimError>(__FILE__, __LINE__);
    const int W = data.size[0], H = data.size[1];
    if (W < 1 || H < 1)
        return 0;

    work_planes wp{W, H, std::vector<float>(std::size_t(W) * H), std::vector<char>(std::size_t(W) * H, 0)};
    const float range = float(vmax - vmin);
    for (int y = 0; y < H; ++y) {
        const float* d = data.row(y);
        float* v = wp.row(y);
        for (int x = 0; x < W; ++x)
            v[x] = peaks ? float(d[x] - vmin) : range - d[x];
    }
    // The border can hold no marker.
    for (int y = 0; y < H; ++y) {
        float* v = wp.row(y);
        char* m = wp.mrow(y);
        for (int x = 0; x < W; ++x)
            if (x < w || x >= W - w || y < w || y >= H - w) {
                v[x] = 0.0f;
                m[x] = 1;
            }
    }

    // Rings of half-side 0 hold no pixel: the passes stop at 1.
    {
        // With w = 5 the half-sides are 5, 4, 3 and 2, each pass working on the output of the one
        // before. The masked border of width w keeps the largest ring inside the image.
        std::vector<float> S;
        std::vector<double> acc(W);
        for (int k = w; k >= std::max(w / 2, 1); --k)
            subtract_ring(wp, bkgr, w, k, S, acc);
    }

    // Only blobs whose whole ring at distance w is masked survive.
    {
        // Tested against a snapshot, since pixels masked during this pass would make the rings of
        // later pixels look closed.
        const std::vector<char> M2 = wp.mask;
        for (int y = w; y < H - w; ++y)
            for (int x = w; x < W - w; ++x) {
                const std::size_t i = std::size_t(y) * W + x;
                if (!M2[i] && ring_has_clear(M2, W, x, y, w)) {
                    wp.v[i] = 0.0f;
                    wp.mask[i] = 1;
                }
            }
    }

    // Element 0 lies in the zeroed border, so the seed is finite. A NaN fails the comparison in
    // std::min and std::max and leaves the limits unchanged.
    float wmin = wp.v[0], wmax = wp.v[0];
    for (float v : wp.v) {
        wmin = std::min(wmin, v);
        wmax = std::max(wmax, v);
    }
    // A flat work image, or one without a finite range (no counted pixel), finds nothing.
    if (!(wmin < wmax) || !std::isfinite(wmax - wmin))
        return 0;

    std::vector<double> histogram(256, 0.0);
    const float span = wmax - wmin;
    for (float v : wp.v) {
        // The largest value gives b = 256 and is clamped into bin 255.
        const float b = (v - wmin) * 256 / span;
        // A value that is not a number (from the image's background) counts in bin 0.
        histogram[b >= 255.0f ? 255 : b >= 0.0f ? std::size_t(b) : 0] += 1.0;
    }
    // The histogram counts the masked pixels too, so its total is W * H.
    const int t = max_entropy_threshold(histogram, W * H);
    // With wmin = 0, span = 512, t = 32 and a knife level of 1.5, the cut is 1.5 * 32 * 512 / 256
    // = 96. With t = 0 it equals wmin and masks nothing.
    const double knife = double(wmin) + options.knife_level * t * double(span) / 256;
    for (std::size_t i = 0; i < wp.v.size(); ++i)
        if (!wp.mask[i] && wp.v[i] < knife)
            wp.mask[i] = 1;

    // Lone pixels, in place.
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            // Working in place gives the same result as a snapshot: a lone pixel has only masked
            // neighbours, so masking it changes no other decision.
            char* m = wp.mrow(y);
            if (m[x])
                continue;
            const char* up = m - W;
            const char* down = m + W;
            if (up[x - 1] && up[x] && up[x + 1] && m[x - 1] && m[x + 1] && down[x - 1] && down[x] &&
                down[x + 1])
                m[x] = 1;
        }

    qor::markersArray& markers = img.markers;
    const int keep = std::max(options.fix_first, 0);
    // Runs backwards so that erasing does not shift entries still to be checked.
    for (int i = markers.size() - 1; i >= 0; --i)
        if (markers.markers[i].id > keep)
            markers.erase(i);
    // New candidates are numbered from 1 whatever was kept, so ids can repeat and the id test
    // alone may leave too many. The first entries by position stay.
    while (markers.size() > keep)
        markers.erase(keep);

    std::vector<marker> candidates;
    // The first clear pixel met in row order opens a candidate, placed on the highest work value
    // up to w to the right and down. The square of half-side w around the opening pixel is then
    // masked, so one blob is not reported again. For w = 4 and (20, 30) the search covers x
    // 20..24, y 30..34 and the mask x 16..24, y 26..34.
    for (int y = w; y < H - w; ++y)
        for (int x = w; x < W - w; ++x) {
            if (wp.mrow(y)[x])
                continue;
            int bx = x, by = y;
            float best = wp.row(y)[x];
            for (int j = y; j <= std::min(y + w, H - 1); ++j) {
                const float* r = wp.row(j);
                for (int i = x; i <= std::min(x + w, W - 1); ++i)
                    if (r[i] > best) {
                        best = r[i];
                        bx = i;
                        by = j;
                    }
            }
            candidates.emplace_back(double(bx), double(by), 0.0, 0.0, true,
                                    int(candidates.size()) + 1);
            for (int j = std::max(y - w, 0); j <= std::min(y + w, H - 1); ++j)
                std::fill(wp.mrow(j) + std::max(x - w, 0), wp.mrow(j) + std::min(x + w, W - 1) + 1,
                          char(1));
        }

    for (marker& c : candidates)
        refine(c, img, peaks, w, vmin);

    // Compared after refinement, because two candidates can settle on the same centroid. The list
    // grows as it is searched, so this catches repeats among the new markers as well as matches
    // with kept ones.
    for (const marker& c : candidates) {
        bool same = false;
        for (const marker& m : markers.markers)
            if (std::fabs(m.x - c.x) < 1e-10 && std::fabs(m.y - c.y) < 1e-10) {
                same = true;
                break;
            }
        if (!same)
            markers.markers.push_back(c);
    }
    // The count returned includes the markers kept by fix_first.
    markers.x_present = markers.y_present = markers.size() > 0;
    return markers.size();
}
