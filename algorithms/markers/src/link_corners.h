#pragma once
// What the first two corners Q1, Q2 of an image triangle must allow for any
// Q3 to give a pairing of a given number of markers; most pairs of corners
// allow none, and the rest confine Q3 to a disc.
//
// With p pairs, each carried marker lies within the pairing radius of its
// partner, so the carried centroid of the paired pattern markers lies that
// close to the centroid of their partners; both centroids lie near the
// centroids of the whole sets, as only a few markers are left out. That
// confines the map's image of the pattern centroid, hence Q3, to a disc. A
// pattern marker near the line P1 P2 is then carried into a small disc that
// hardly depends on Q3: when no image marker lies within the pairing radius
// of that disc, the marker stays unpaired whatever Q3 is, and more such
// markers than the pairing can leave out rule the two corners out.

#include "link_base.h"
#include "link_search.h"

#include <cstdint>
#include <vector>

namespace algo::link_detail {

// What corner_bound::rules_out leaves for the pairing of one map, per
// worker.
struct open_markers {
    bool counted = false;            // open and open_count filled
    bool bounded = false;            // most too
    std::vector<std::uint64_t> open; // bit k % 64 of word k / 64: marker k may pair
    int open_count = 0, most = 0;
    std::vector<std::uint16_t> only; // per pattern marker: its group, none or unknown
    std::vector<std::uint8_t> hit;   // per group and one more: 0 between counts
    pair_bound bound() const {
        return {counted ? open.data() : nullptr, open_count, counted && bounded ? most : -1};
    }
};

// Per point (x[k], y[k]), k < n, reader.only(f, x[k], y[k]) into out[k]; in
// vector lanes where the processor has them, unless `lanes` is false.
void read_regions(const partner_regions::reader &cells, const partner_regions::frame &f,
                  const double *x, const double *y, int n, std::uint16_t *out, bool lanes = true);

// At most how many pairs markers in the regions only[k], k < n, take: no
// more from a group than it has markers (sizes[g], 1 to 4, g < groups, and
// sizes[groups] 0), one from each marker of unknown group, none from one of
// no region. Bit k of open ((n + 63) / 64 words) takes whether marker k has
// a region, open_count how many have. hit: groups + 1 entries, 0 before and
// after.
int pairs_at_most(const std::uint16_t *only, int n, const std::uint8_t *sizes, int groups,
                  std::uint8_t *hit, std::uint64_t *open, int &open_count);

// read_regions of the points into `only`, then pairs_at_most of them; the
// reading and the open bits in one pass in vector lanes where the processor
// has them, unless `lanes` is false.
int region_pairs_at_most(const partner_regions::reader &cells, const partner_regions::frame &f,
                         const double *x, const double *y, int n, const std::uint8_t *sizes,
                         int groups, std::uint8_t *hit, std::uint16_t *only, std::uint64_t *open,
                         int &open_count, bool lanes = true);

class corner_bound {
  public:
    // Whether the bound is worth building for these counts.
    static bool pays(int pattern_count, int image_count, int fixed);

    corner_bound(const marker_list &pattern, const marker_list &image, const base_triangle &base,
                 double window);

    // False when the sets or the base give no bound (nothing is ruled out).
    bool on() const { return _on; }
    // Whether some Q3 may give corners i, j a pairing of `needed` markers
    // (no Q3 farther than `farthest` from Q1).
    bool may_pair(int i, int j, int needed, double farthest) const;
    // The image markers in an order that keeps neighbours together: second
    // corners taken in this order make the probes' look-ups meet in cache.
    const std::vector<int> &close_order() const { return _close_order; }

    enum class thirds { none, listed, all };
    // The Q3 in [from, to) that may give corners i, j a pairing of `needed`
    // markers: none, those listed in `third` (ascending), or all. No Q3 is
    // farther than `farthest` from Q1.
    thirds third_corners(int i, int j, int needed, double farthest, int from, int to,
                         std::vector<int> &third) const;

    // Whether the map carries so many pattern markers where no image
    // marker lies within the pairing radius that fewer than `needed` pair:
    // a raster look-up per marker, cheaper than the pairing's own. When not
    // and open.counted, open.open takes which markers may pair: one left
    // out has no image marker within the pairing radius. When open.bounded,
    // open.most takes at most how many pairs there are: the markers carried
    // where one group of close image markers holds any partner they have
    // take no more pairs than the group has markers (see partner_regions).
    bool rules_out(const poly_map2d &map, const marker_list &pattern, int needed,
                   open_markers &open) const;

  private:
    // The disc where Q3 - Q1 must lie (radius infinite: anywhere) and the
    // probes' verdict on corners i, j.
    struct disc {
        double ux, uy, radius;
    };
    bool probe(int i, int j, int needed, double farthest, disc &d) const;
    // Calls found(k) for the image markers within r of (x, y) until it says
    // true; whether it did.
    template <class Found> bool within(double x, double y, double r, Found found) const;
    // Whether an image marker lies within r of (x, y) (NaN: as if one did).
    bool any_within(double x, double y, double r) const;
    // rules_out's count through _regions.
    bool count_partners(const partner_regions::frame &g, const marker_list &pattern, int needed,
                        open_markers &open) const;

    const marker_list &_q;
    bool _on = false;
    double _window = 0, _margin = 0;
    double _size = 0; // the largest coordinate of either set
    // The base frame: a pattern marker m is P1 + alpha (P2 - P1) + beta (P3 - P1).
    double _row1 = 0, _row2 = 0; // lengths of the rows of the frame's inverse
    double _alpha_c = 0, _beta_c = 0;
    double _cqx = 0, _cqy = 0, _diameter = 0;
    // Sums of the t largest distances from the centroid, t = 0, 1, ...
    std::vector<double> _pattern_far, _image_far;
    // Pattern markers near the line P1 P2, by |beta| ascending.
    std::vector<double> _probe_alpha, _probe_beta;
    distance_raster _near;
    partner_regions _regions; // for the pairing radius
    // The image markers by cells, ascending in each.
    double _x0 = 0, _y0 = 0, _per_cell = 1;
    int _columns = 0, _rows = 0;
    std::vector<int> _cell_start, _cell_items;
    std::vector<int> _close_order;
};

} // namespace algo::link_detail
