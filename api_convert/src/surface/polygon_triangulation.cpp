/*
 * Cuts polygons, given as rings of point indices, into triangles that are appended to the caller's
 * list. A ring carries a cursor that wraps at both ends, and the triangulator moves it to walk the
 * corners, so cutting a ring changes its cursor but not its indices. Rings of more than three
 * corners are cut as a fan from the corner with the largest angle.
 */
#include "api_convert/polygon_triangulation.h"

#include "api/generic_error.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char *ring_source = "zSTLReader";

zPoint minus(const zPoint &a, const zPoint &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(const zPoint &a, const zPoint &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The cosine of the angle at c between its edges to prev and next; false
// when an edge has no length (or the quotient is no number).
bool corner_cosine(const zPoint &prev, const zPoint &c, const zPoint &next, double &cosine) {
    const zPoint a = minus(prev, c), b = minus(next, c);
    const double lengths = std::sqrt(dot(a, a)) * std::sqrt(dot(b, b));
    if (lengths == 0)
        return false;
    cosine = dot(a, b) / lengths;
    return !std::isnan(cosine);
}

} // namespace

zPoint zPoint::scaled(double factor) const {
    if (!std::isfinite(factor))
        qor::raise<qor::InfinityError>("zTriangulator", 31);
    return {x * factor, y * factor, z * factor};
}

zPoint zPoint::unit_normal(const zPoint &a, const zPoint &b) {
    const zPoint n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double length = std::sqrt(dot(n, n));
    // Parallel vectors or one of no length give a zero normal; the infinite factor then makes
    // scaled raise its error instead of returning a vector without direction.
    return n.scaled(length > 0 ? 1 / length : std::numeric_limits<double>::infinity());
}

zPolygon::zPolygon(std::uint64_t a, std::uint64_t b) {
    if (b < a)
        qor::raise<qor::IndexError>(ring_source, 18);
    append_range(a, b);
}

// The range is half open: 4 and 7 add 4, 5 and 6, and equal ends add nothing. The cursor goes back
// to the first corner unless the ring is still empty.
void zPolygon::append_range(std::uint64_t a, std::uint64_t b) {
    if (b < a)
        qor::raise<qor::IndexError>(ring_source, 33);
    for (std::uint64_t v = a; v < b; ++v)
        ring_.push_back(v);
    if (!ring_.empty())
        cursor_ = 0;
}

void zPolygon::push_back(std::uint64_t v) {
    ring_.push_back(v);
    cursor_ = 0;
}

void zPolygon::clear() {
    ring_.clear();
    cursor_ = none;
}

void zPolygon::reset() {
    if (ring_.empty())
        qor::raise<qor::IndexError>(ring_source, 50);
    cursor_ = 0;
}

// Looks for a point index, not a position, and stops at the first match if the ring holds it
// twice.
void zPolygon::seek(std::uint64_t v) {
    for (std::size_t k = 0; k < ring_.size(); ++k)
        if (ring_[k] == v) {
            cursor_ = k;
            return;
        }
    qor::raise<qor::IndexError>(ring_source, 59);
}

// An empty ring always fails here, whatever the cursor holds. The number passed in becomes the
// error's number and tells which method was called.
void zPolygon::check_cursor(int line) const {
    if (cursor_ >= ring_.size())
        qor::raise<qor::IndexError>(ring_source, line);
}

std::uint64_t zPolygon::next() const {
    check_cursor(66);
    return ring_[cursor_ + 1 == ring_.size() ? 0 : cursor_ + 1];
}

std::uint64_t zPolygon::previous() const {
    check_cursor(77);
    return ring_[cursor_ == 0 ? ring_.size() - 1 : cursor_ - 1];
}

std::uint64_t zPolygon::current() const {
    check_cursor(86);
    return ring_[cursor_];
}

std::uint64_t zPolygon::advance() {
    check_cursor(95);
    cursor_ = cursor_ + 1 == ring_.size() ? 0 : cursor_ + 1;
    return ring_[cursor_];
}

std::uint64_t zPolygon::step_back() {
    check_cursor(107);
    cursor_ = cursor_ == 0 ? ring_.size() - 1 : cursor_ - 1;
    return ring_[cursor_];
}

// The cursor is a position and stays where it is. When subtracting, value must not exceed the
// smallest index, because the indices are unsigned and would wrap.
void zPolygon::shift(std::uint64_t value, bool subtract) {
    for (std::uint64_t &v : ring_)
        v = subtract ? v - value : v + value;
}

// The cosine falls as the angle grows from 0 to 180 degrees, so the smallest cosine marks the
// largest angle. On a tie the earlier corner stays: in a square all cosines are 0 and the first
// corner is chosen. The cursor is left on the last corner.
std::uint64_t zTriangulator::largest_angle_corner(zPolygon &ring,
                                                  std::span<const zPoint> points) const {
    ring.reset();
    std::uint64_t chosen = ring.current();
    double smallest = 0;
    // The first corner stands also without a cosine; nothing compares below it then.
    const bool first_has_cosine =
        corner_cosine(points[ring.previous()], points[chosen], points[ring.next()], smallest);
    for (std::size_t k = 1; k < ring.size(); ++k) {
        const std::uint64_t c = ring.advance();
        double cosine;
        if (first_has_cosine &&
            corner_cosine(points[ring.previous()], points[c], points[ring.next()], cosine) &&
            cosine < smallest) {
            smallest = cosine;
            chosen = c;
        }
    }
    return chosen;
}

void zTriangulator::fan(zPolygon &ring, std::uint64_t apex,
                        std::vector<zTriangle> &triangles) const {
    if (ring.size() < 3)
        qor::raise<qor::AlgoError>(ring_source, 170);
    ring.seek(apex);
    // A ring of n corners gives n - 2 triangles, all in the ring's own direction. For the ring 0,
    // 1, 2, 3 with apex 1 they are (1, 2, 3) and (1, 3, 0).
    for (std::size_t k = 2; k < ring.size(); ++k) {
        const std::uint64_t c = ring.advance();
        triangles.push_back({{apex, c, ring.next()}});
    }
}

void zTriangulator::triangulate(zPolygon &ring, std::span<const zPoint> points,
                                std::vector<zTriangle> &triangles) const {
    // An empty ring raises its error here. One or two corners reach the last branch, where fan
    // raises 170.
    ring.reset();
    if (ring.size() == 3)
        triangles.push_back({{ring.current(), ring.next(), ring.previous()}});
    else if (ring.size() > 3)
        fan(ring, largest_angle_corner(ring, points), triangles);
    else
        fan(ring, ring.current(), triangles);
}

void zTriangulator::triangulate(std::vector<zPolygon> &rings, std::span<const zPoint> points,
                                std::vector<zTriangle> &triangles) const {
    for (zPolygon &ring : rings)
        triangulate(ring, points, triangles);
}

// The apex must occur in each ring, otherwise seek raises an error; triangles of the rings cut
// before it stay in the list.
void zTriangulator::fan_all(std::vector<zPolygon> &rings, std::uint64_t apex,
                            std::vector<zTriangle> &triangles) const {
    for (zPolygon &ring : rings)
        fan(ring, apex, triangles);
}
