#pragma once
// Marker sets for the correspondence and numbering tests (tests only).

#include <cmath>
#include <random>
#include <vector>

struct marker_set {
    std::vector<double> x, y, w;
    int size() const { return int(x.size()); }
    void add(double px, double py, double pw = 1) {
        x.push_back(px);
        y.push_back(py);
        w.push_back(pw);
    }
    void erase(int k) {
        x.erase(x.begin() + k);
        y.erase(y.begin() + k);
        w.erase(w.begin() + k);
    }
};

// count markers at random places in [lo, hi)^2, at least `spacing` px apart.
inline marker_set irregular_set(int count, unsigned seed, double lo = 100, double hi = 1900,
                                double spacing = 60) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(lo, hi);
    marker_set s;
    while (s.size() < count) {
        const double x = pos(rng), y = pos(rng);
        bool free = true;
        for (int k = 0; k < s.size() && free; ++k)
            free = std::hypot(s.x[k] - x, s.y[k] - y) >= spacing;
        if (free)
            s.add(x, y);
    }
    return s;
}

// The set turned by `degrees` about (cx, cy) (counter-clockwise with y up),
// then shifted by (dx, dy).
inline marker_set turned(const marker_set &s, double degrees, double cx, double cy, double dx,
                         double dy) {
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), sn = std::sin(a);
    marker_set t;
    for (int k = 0; k < s.size(); ++k) {
        const double x = s.x[k] - cx, y = s.y[k] - cy;
        t.add(cx + c * x - sn * y + dx, cy + sn * x + c * y + dy, s.w[k]);
    }
    return t;
}
