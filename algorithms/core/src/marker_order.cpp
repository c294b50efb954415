/*
 * Rearranges four points so that 1 and 4 form the left pair and 2 and 3 the right one, then orders
 * each pair by the direction between the pair centres. The references are written back only at the
 * end.
 */
#include "algorithms/core/marker_order.h"

#include <cmath>
#include <utility>

namespace {

struct point {
    float x, y;
};

void exchange(point &a, point &b) {
    std::swap(a, b);
}

} // namespace

void order_four_markers(float &x1, float &y1, float &x2, float &y2, float &x3, float &y3, float &x4,
                        float &y4) {
    point p1{x1, y1}, p2{x2, y2}, p3{x3, y3}, p4{x4, y4};

    // Insertion sort of the four x values (stays in bounds with NaN too).
    float xs[4] = {x1, x2, x3, x4};
    for (int i = 1; i < 4; ++i)
        for (int j = i; j > 0 && xs[j] < xs[j - 1]; --j)
            std::swap(xs[j], xs[j - 1]);
    // Midway between the two middle x values, so distinct ones leave two points on each side.
    const float m = (xs[1] + xs[2]) / 2;
    // A point exactly on m is neither left nor right and never moves here.
    auto left = [m](const point &p) { return p.x < m; };
    auto right = [m](const point &p) { return p.x > m; };

    // A point on the wrong side trades places with one from the other pair; after this exchange
    // the test for p4 sees the updated p2 and p3.
    if (right(p1)) {
        if (left(p2))
            exchange(p1, p2);
        else if (left(p3))
            exchange(p1, p3);
    }
    if (right(p4)) {
        if (left(p2))
            exchange(p4, p2);
        else if (left(p3))
            exchange(p4, p3);
    }

    const float pi = 3.14159265358979f;
    const float half_pi = pi / 2;
    const float quarter_pi = pi / 4;
    float angle = float(std::atan2(double((p2.y + p3.y) / 2 - (p1.y + p4.y) / 2),
                                   double((p2.x + p3.x) / 2 - (p1.x + p4.x) / 2)));
    // Folds the direction into (-pi/2, pi/2], as only the slope matters below.
    if (angle > half_pi)
        angle -= pi;
    else if (angle <= -half_pi)
        angle += pi;

    if (std::fabs(angle) >= quarter_pi) {
        if (p4.x < p1.x)
            exchange(p1, p4);
        if (p2.x > p3.x)
            exchange(p2, p3);
    } else {
        // Larger y comes first: the unit square ends as (0, 1), (1, 1), (1, 0), (0, 0).
        if (p1.y < p4.y)
            exchange(p1, p4);
        if (p3.y > p2.y)
            exchange(p2, p3);
    }

    x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    x3 = p3.x, y3 = p3.y, x4 = p4.x, y4 = p4.y;
}
