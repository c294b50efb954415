#pragma once

// Polygons of node indices cut into triangles, for the surface readers: a ring
// of indices with a cursor, and the fan from a ring's widest corner. Index
// errors carry the source zSTLReader, the home of these classes.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct zPoint {
    double x = 0, y = 0, z = 0;

    // qor::InfinityError (zTriangulator 31) for a factor that is not finite.
    zPoint scaled(double factor) const;
    // The cross product a x b at length 1; InfinityError when it is zero.
    static zPoint unit_normal(const zPoint &a, const zPoint &b);
};

// Three node indices, the corners in order.
struct zTriangle {
    std::array<std::uint64_t, 3> corners{};
};

// A closed ring of node indices with a cursor: the next of the last entry is
// the first. Every operation on the cursor throws qor::IndexError when the
// cursor is no position of the ring.
class zPolygon {
  public:
    static constexpr std::uint64_t none = UINT64_MAX; // the cursor of an empty ring

    zPolygon() = default;
    // The ring a, a + 1, ..., b - 1 (line 18 when b < a).
    zPolygon(std::uint64_t a, std::uint64_t b);

    void append_range(std::uint64_t a, std::uint64_t b); // line 33 when b < a
    void push_back(std::uint64_t v);
    void clear();
    void reset();                   // cursor 0; line 50 for an empty ring
    void seek(std::uint64_t v);     // cursor at the first v; line 59 when there is none
    std::uint64_t next() const;     // 66
    std::uint64_t previous() const; // 77
    std::uint64_t current() const;  // 86
    std::uint64_t advance();        // 95: the cursor one on, and its entry
    std::uint64_t step_back();      // 107: the cursor one back, and its entry
    // Adds the value to every entry, or takes it from them.
    void shift(std::uint64_t value, bool subtract = false);

    std::size_t size() const { return ring_.size(); }
    bool empty() const { return ring_.empty(); }
    std::uint64_t cursor() const { return cursor_; }
    const std::vector<std::uint64_t> &entries() const { return ring_; }

  private:
    void check_cursor(int line) const;

    std::vector<std::uint64_t> ring_;
    std::uint64_t cursor_ = none;
};

// Cuts rings of indices into the points into triangles. The indices must be
// positions in the points; it holds no data.
class zTriangulator {
  public:
    // The value of the corner with the largest angle (smallest cosine), the
    // first of equal ones. A corner at an edge of zero length has no cosine and
    // is never taken, except the first, which then stands.
    std::uint64_t largest_angle_corner(zPolygon &ring, std::span<const zPoint> points) const;
    // (apex, c1, c2), (apex, c2, c3), ... around the ring from the apex's
    // first place; qor::AlgoError (zSTLReader 170) for fewer than three entries.
    void fan(zPolygon &ring, std::uint64_t apex, std::vector<zTriangle> &triangles) const;
    // Three entries give one triangle in ring order, more the fan from the
    // largest-angle corner; fewer fail (an empty ring with the error of reset).
    void triangulate(zPolygon &ring, std::span<const zPoint> points,
                     std::vector<zTriangle> &triangles) const;
    void triangulate(std::vector<zPolygon> &rings, std::span<const zPoint> points,
                     std::vector<zTriangle> &triangles) const;
    // Every ring fanned from the one apex.
    void fan_all(std::vector<zPolygon> &rings, std::uint64_t apex,
                 std::vector<zTriangle> &triangles) const;
};
