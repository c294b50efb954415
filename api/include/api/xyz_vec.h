/*
 * Does three-component vector arithmetic by value: the operators build new vectors, while += and
 * clear() change the vector in place. The free functions forward to the members, so each formula
 * stands in one place.
 */
#pragma once

#include <cmath>

namespace qor {

// A 3-D vector; polymorphic only through its destructor.
template <class T>
class xyzVec {
public:
    T x, y, z;

    xyzVec() : x(0), y(0), z(0) {}
    xyzVec(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    template <class U>
    explicit xyzVec(const xyzVec<U>& other) : x(T(other.x)), y(T(other.y)), z(T(other.z)) {}
    xyzVec(const xyzVec&) = default;
    xyzVec& operator=(const xyzVec&) = default;
    // Being virtual, it adds a hidden pointer to each vector beside x, y and z, so an array of
    // vectors is not a packed array of T.
    virtual ~xyzVec() {}

    xyzVec operator+(const xyzVec& b) const { return xyzVec(x + b.x, y + b.y, z + b.z); }
    xyzVec operator-(const xyzVec& b) const { return xyzVec(x - b.x, y - b.y, z - b.z); }
    xyzVec operator-() const { return xyzVec(-x, -y, -z); }
    xyzVec operator*(T s) const { return xyzVec(x * s, y * s, z * s); }
    // Each component times 1 / divisor.
    xyzVec operator/(T divisor) const {
        // One division and three products; a component can differ in its last bit from the direct
        // quotient.
        T inv = T(1) / divisor;
        return xyzVec(x * inv, y * inv, z * inv);
    }
    xyzVec& operator+=(const xyzVec& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    bool operator==(const xyzVec& b) const { return x == b.x && y == b.y && z == b.z; }
    void clear() { x = y = z = 0; }

    T dot(const xyzVec& b) const { return x * b.x + y * b.y + z * b.z; }
    xyzVec cross(const xyzVec& b) const {
        return xyzVec(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    T length() const { return std::sqrt(x * x + y * y + z * z); }
    // The zero vector stays as it is.
    xyzVec normalized() const {
        // Squares that underflow to zero also make s infinite: a double vector with components
        // near 1e-200 comes back unchanged.
        T s = T(1) / std::sqrt(x * x + y * y + z * z);
        if (std::isinf(s))
            return *this;
        return xyzVec(x * s, y * s, z * s);
    }
};

template <class T>
xyzVec<T> operator*(T s, const xyzVec<T>& v) {
    return v * s;
}

template <class T>
T dot(const xyzVec<T>& a, const xyzVec<T>& b) {
    return a.dot(b);
}

template <class T>
xyzVec<T> cross(const xyzVec<T>& a, const xyzVec<T>& b) {
    return a.cross(b);
}

} // namespace qor
