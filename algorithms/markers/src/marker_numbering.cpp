/*
 * Gives image markers the ids of the pattern markers they correspond to. Both lists become
 * weighted positions, LINK pairs them, and the pairs are packed into parallel arrays that feed a
 * polynomial fit and its residuals. The image list is then rebuilt from the pairs, so an image
 * marker without a partner disappears. Both public entry points share this path, and each early
 * return leaves the image list as it was.
 */
#include "algorithms/markers/marker_numbering.h"

#include "algorithms/markers/link.h"
#include "algorithms/core/polynomial_map.h"
#include "algorithms/core/quiet_mode.h"
#include "algorithms/markers/zl_matrix.h"
#include "api/number_text.h"
#include "marker_weights.h"
#include "daxo/messages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using positions = algo::detail::weighted_markers;

void numerate(const qor::markersArray &pattern, qor::markersArray &image, int window, int fixed,
              bool talk, const char *identical) {
    const auto say = [talk](const std::string &text) {
        if (talk)
            algo::report_always(text);
    };
    if (pattern.size() == 0) {
        say("Sorry. Pattern Markers are Absent.");
        return;
    }
    if (image.size() == 0) {
        say("Sorry. Image Markers are Absent.");
        return;
    }
    // Markers are compared by list position, over the length of the shorter list. One marker off
    // by 0.03 adds 0.0009 and still counts as identical, while 0.04 adds 0.0016 and goes on to the
    // pairing.
    double apart = 0;
    for (int k = 0; k < std::min(pattern.size(), image.size()); ++k) {
        const marker &p = pattern.markers[std::size_t(k)], &q = image.markers[std::size_t(k)];
        apart += (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
    }
    if (apart < 0.001) {
        say(identical);
        return;
    }

    const positions p(pattern), q(image);
    const std::size_t np = std::size_t(pattern.size());
    std::vector<unsigned char> paired(np);
    std::vector<double> partner_x(np), partner_y(np), partner_w(np);
    int count = 0;
    if (!LINK(p.x, p.y, p.w, pattern.size(), q.x, q.y, q.w, image.size(), paired, window,
              partner_x, partner_y, partner_w, count, fixed)) {
        say("Link Alignment Failed. Try Another Parameters.");
        return;
    }
    std::vector<double> px, py, ix, iy;
    for (std::size_t k = 0; k < np; ++k)
        if (paired[k]) {
            px.push_back(p.x[k]);
            py.push_back(p.y[k]);
            ix.push_back(partner_x[k]);
            iy.push_back(partner_y[k]);
        }
    const int pairs = int(px.size());
    // A full polynomial of order n in x and y has (n+1)(n+2)/2 terms: 10, 6, 3 and 1 for orders 3
    // down to 0. The checks below run in sequence and override one another, so 15 pairs end with 6
    // terms, and 2 pairs pass through three messages to 1 term.
    int terms = 10, order = 3;
    if (pairs < 20) {
        say("Powering Down to 6 parameters.");
        terms = 6;
        order = 2;
    }
    if (pairs < 12) {
        say("Powering Down to 3 parameters.");
        terms = 3;
        order = 1;
    }
    if (pairs < 3) {
        say("Powering Down to 1 parameter.");
        terms = 1;
        order = 0;
    }
    // The coefficients go to forward_map, which lives outside this call, so refusing the question
    // below does not bring back earlier ones.
    if (!ZlMatrix(ix, iy, px, py, pairs, terms, forward_map.cx, forward_map.cy)) {
        say("Linear Equation Solution Failed. Try Another Parameters.");
        return;
    }
    if (talk) {
        double mean = 0, rms = 0, largest = 0;
        int flag = 0;
        poly_map_residuals(ix, iy, px, py, pairs, terms, mean, rms, largest, flag);
        if (pairs == 1) // no spread from a single pair
            rms = 0;
        const std::string report =
            "Enumeration :\nNumber of pairs        =   " + to_string(pairs) +
            "\nApproximation Order =   " + to_string(order) + "\nMean Linear Deflection =   " +
            to_string(mean, 3) + "\nMean Squar  Deflection =   " + to_string(rms, 3) +
            "\nAbsolute MaxDeflection =   " + to_string(largest, 3) +
            "\nProceed With Enumeration ?";
        if (!qor::message(report, true))
            return;
    }

    // Clearing waits until no early return is left; ix and iy hold copies, so the loop does not
    // depend on the old list.
    image.clear();
    for (int k = 0; k < pairs; ++k) {
        // The packed arrays no longer carry the pattern index, so the id is looked up by position.
        // Two pattern markers closer than 0.001 in both x and y would both yield the id of the
        // first.
        const auto same = [&](const marker &m) {
            return float(std::fabs(m.x - px[k])) < 0.001f && float(std::fabs(m.y - py[k])) < 0.001f;
        };
        const auto found = std::find_if(pattern.markers.begin(), pattern.markers.end(), same);
        if (found != pattern.markers.end())
            image.add_xy(ix[k], iy[k], true, found->id);
    }
}

} // namespace

void numerate_markers(const qor::markersArray &pattern, qor::markersArray &image, int window,
                      bool talk) {
    numerate(pattern, image, window, 0, talk,
             "It Seem's that Images are Identical. Try Different ones.");
}

void numerate_markers_bc(const qor::markersArray &pattern, qor::markersArray &image, int window,
                         int fixed, bool talk) {
    numerate(pattern, image, window, fixed, talk, "It Seem's that Images are Identical");
}
