#pragma once
// Plane geometry for marker triangulations: a point or vector, a directed
// segment and a polygon, with the exact and tolerant predicates the
// triangulation uses. Self-contained (standard headers only), so the field
// side can carry it as it stands.
//
// "Left" and "right" follow the sign of the cross product, not the screen: p
// lies left of a->b when (b - a) x (p - a) > 0.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

// Codes of xyVec::side_of, point p against the directed segment a->b.
enum xy_side : int {
    xy_left = 0,        // (b - a) x (p - a) > 0
    xy_right = 1,       // (b - a) x (p - a) < 0
    xy_behind = 2,      // on the line, before a
    xy_beyond = 3,      // on the line, past b
    xy_origin = 4,      // p == a (also when a == b)
    xy_destination = 5, // p == b, p != a
    xy_between = 6,     // on the segment, strictly inside
};

// Codes of xyEdge::intersect.
enum xy_lines : int {
    xy_collinear = 0,
    xy_parallel = 1,
    xy_crossing = 2,
};

template <class T> struct xyVec {
    T x;
    T y;

    xyVec() = default; // x and y unset
    xyVec(T x_, T y_) : x(x_), y(y_) {}

    xyVec operator-(const xyVec &b) const { return {x - b.x, y - b.y}; }
    xyVec operator+(const xyVec &b) const { return {x + b.x, y + b.y}; }
    friend xyVec operator*(T s, const xyVec &a) { return {s * a.x, s * a.y}; }
    T dot(const xyVec &b) const { return x * b.x + y * b.y; }
    T length() const { return std::sqrt(x * x + y * y); }

    bool operator==(const xyVec &b) const { return x == b.x && y == b.y; }
    bool operator<(const xyVec &b) const { return x < b.x || (x == b.x && y < b.y); }
    // Bounds included: a difference of exactly t is near.
    bool near_zero(T t) const { return std::abs(x) <= t && std::abs(y) <= t; }
    bool near(const xyVec &b, T t) const {
        return std::abs(x - b.x) <= t && std::abs(y - b.y) <= t;
    }

    // Where this point lies against a->b; every comparison exact.
    xy_side side_of(const xyVec &a, const xyVec &b) const {
        if (*this == a)
            return xy_origin;
        if (*this == b)
            return xy_destination;
        const xyVec u = b - a, v = *this - a;
        const T c = u.x * v.y - u.y * v.x;
        if (c > 0)
            return xy_left;
        if (c < 0)
            return xy_right;
        if (u.x * v.x < 0 || u.y * v.y < 0)
            return xy_behind;
        if (u.length() < v.length())
            return xy_beyond;
        return xy_between;
    }
};

template <class T> struct xyEdge {
    xyVec<T> org;
    xyVec<T> dest;

    xyEdge(const xyVec<T> &a, const xyVec<T> &b) : org(a), dest(b) {}

    void flip() { std::swap(org, dest); }

    // Turns the edge by a right angle about its midpoint: it keeps its length
    // and lies on the perpendicular bisector of the edge as it was.
    void rot() {
        const xyVec<T> m = T(0.5) * (org + dest);
        const xyVec<T> n((dest.y - org.y) * T(0.5), (org.x - dest.x) * T(0.5));
        org = m - n;
        dest = m + n;
    }

    // The lines of this edge a->b and of c->d. For xy_crossing, t is the
    // parameter of the meeting point a + t (b - a); otherwise t is not set.
    xy_lines intersect(const xyEdge &other, T &t, T tolerance) const {
        const xyVec<T> &a = org;
        const xyVec<T> &b = dest;
        const xyVec<T> &c = other.org;
        const xyVec<T> &d = other.dest;
        const xyVec<T> n(d.y - c.y, c.x - d.x);
        const T q = n.dot(b - a);
        if (std::abs(q) < tolerance) {
            const xy_side s = a.side_of(c, d);
            return s == xy_left || s == xy_right ? xy_parallel : xy_collinear;
        }
        t = -n.dot(a - c) / q;
        return xy_crossing;
    }

    // This edge properly crosses f: its ends lie strictly on both sides of f's
    // line and the crossing lies strictly inside f, at parameter t along f.
    // An edge never crosses itself or its reverse; shared ends do not cross.
    bool crosses(const xyEdge &f, T &t, T tolerance) const;
};

// Same orientation only: e.org near f.org and e.dest near f.dest.
template <class T> bool edges_equal(const xyEdge<T> &e, const xyEdge<T> &f, T tolerance) {
    return e.org.near(f.org, tolerance) && e.dest.near(f.dest, tolerance);
}

template <class T> bool xyEdge<T>::crosses(const xyEdge &f, T &t, T tolerance) const {
    if (edges_equal(*this, f, tolerance) || edges_equal(xyEdge(dest, org), f, tolerance))
        return false;
    const xy_side k1 = org.side_of(f.org, f.dest);
    const xy_side k2 = dest.side_of(f.org, f.dest);
    if (!((k1 == xy_left && k2 == xy_right) || (k1 == xy_right && k2 == xy_left)))
        return false;
    return f.intersect(*this, t, tolerance) == xy_crossing && t > 0 && t < 1;
}

// A polygon (in practice a triangle): its vertices in order, in a store that
// may hold more than it uses. A copy keeps the capacity.
template <class T> class xyPolygon {
  public:
    // The first count points, in order; a negative count gives an empty polygon.
    xyPolygon(const xyVec<T> *points, int count)
        : _size(std::max(count, 0)), _capacity(_size),
          _vertices(std::make_unique<xyVec<T>[]>(std::size_t(_capacity))) {
        std::copy_n(points, _size, _vertices.get());
    }
    xyPolygon(const xyPolygon &other)
        : _size(other._size), _capacity(other._capacity),
          _vertices(std::make_unique<xyVec<T>[]>(std::size_t(_capacity))) {
        std::copy_n(other._vertices.get(), _size, _vertices.get());
    }
    // A moved-from polygon is empty.
    xyPolygon(xyPolygon &&other) noexcept
        : _size(std::exchange(other._size, 0)), _capacity(std::exchange(other._capacity, 0)),
          _vertices(std::move(other._vertices)) {}
    xyPolygon &operator=(xyPolygon &&other) noexcept {
        _size = std::exchange(other._size, 0);
        _capacity = std::exchange(other._capacity, 0);
        _vertices = std::move(other._vertices);
        return *this;
    }
    xyPolygon &operator=(const xyPolygon &other) {
        if (this != &other)
            *this = xyPolygon(other);
        return *this;
    }
    ~xyPolygon() = default;

    int size() const { return _size; }
    int capacity() const { return _capacity; }
    // Uses the first n vertices of the store (n clamped to 0 .. capacity).
    void set_size(int n) { _size = std::clamp(n, 0, _capacity); }
    const xyVec<T> &operator[](int i) const { return _vertices[std::size_t(i)]; }
    xyVec<T> &operator[](int i) { return _vertices[std::size_t(i)]; }

  private:
    int _size;
    int _capacity;
    std::unique_ptr<xyVec<T>[]> _vertices;
};
