/*
 * Keeps a polyline as parallel lists of points, parameters and optional normals, and extends it
 * with named lists of one value per point. Index i means the same vertex in each list, so an edit
 * must change them together; the derived class runs the base operation, then repeats it on its
 * values. Joining picks an orientation from end-point distances and is built from append and
 * reverse.
 */
#include "api/polyline.h"

#include <algorithm>

namespace qor {

namespace {

using V = xyzVec<double>;

bool in_range(int i, size_t n) { return i >= 0 && size_t(i) < n; }

} // namespace

void Polyline::clear() {
    points.clear();
    normals.clear();
    parameters.clear();
    has_normals = 0;
}

void Polyline::push_back(const V& point, double parameter) {
    points.push_back(point);
    parameters.push_back(parameter);
    if (has_normals == 1)
        normals.push_back(V());
}

void Polyline::push_back(const V& point, const V& normal, double parameter) {
    // The first normal switches the list on, and earlier points get default vectors so indices
    // still match: with three points stored, the new normal lands at index 3.
    if (has_normals == 0) {
        normals.assign(points.size(), V());
        has_normals = 1;
    }
    points.push_back(point);
    normals.push_back(normal);
    parameters.push_back(parameter);
}

void Polyline::append(const Polyline& other, int start) {
    if (!in_range(start, other.points.size()))
        return;
    if (has_normals == 0 && other.has_normals == 1) {
        normals.assign(points.size(), V());
        has_normals = 1;
    }
    const bool theirs = other.has_normals == 1;
    for (size_t k = size_t(start); k < other.points.size(); ++k) {
        points.push_back(other.points[k]);
        parameters.push_back(k < other.parameters.size() ? other.parameters[k] : 0.0);
        if (has_normals == 1)
            normals.push_back(theirs && k < other.normals.size() ? other.normals[k] : V());
    }
}

void Polyline::reverse() {
    std::reverse(points.begin(), points.end());
    std::reverse(parameters.begin(), parameters.end());
    if (has_normals == 1)
        std::reverse(normals.begin(), normals.end());
}

V Polyline::point(int i) const { return in_range(i, points.size()) ? points[size_t(i)] : V(); }

V Polyline::normal(int i) const { return in_range(i, normals.size()) ? normals[size_t(i)] : V(); }

FieldPolyline::FieldPolyline(const Polyline& geometry, const std::vector<std::string>& names_,
                             const std::vector<std::vector<double>>& values_)
    : Polyline(geometry) {
    // A mismatch keeps the copied geometry but leaves names and values empty.
    if (points.empty() || names_.size() != values_.size())
        return;
    if (!values_.empty() && values_.front().size() != points.size())
        return;
    names = names_;
    values = values_;
}

void FieldPolyline::clear() {
    Polyline::clear();
    names.clear();
    values.clear();
}

int FieldPolyline::function_index(const std::string& name) const {
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k] == name)
            return int(k);
    return -1;
}

double FieldPolyline::value(const std::string& name, int i) const {
    const int k = function_index(name);
    return value(k, i);
}

double FieldPolyline::value(int k, int i) const {
    // A negative k selects the parameters, so a name that function_index cannot find yields the
    // parameter at i.
    if (k < 0)
        return in_range(i, parameters.size()) ? parameters[size_t(i)] : -1e12;
    if (size_t(k) >= names.size() || size_t(k) >= values.size() ||
        !in_range(i, points.size()) || !in_range(i, values[size_t(k)].size()))
        return -5e13;
    return values[size_t(k)][size_t(i)];
}

void FieldPolyline::append(const FieldPolyline& other, int start) {
    // Names are compared before the base append, because points added first would be left without
    // values.
    if (!same_names(other) || !in_range(start, other.points.size()))
        return;
    Polyline::append(other, start);
    values.resize(names.size());
    // Each list grows by the number of points added: start 1 with four points in other gives three
    // entries, with -1e10 where other holds no value.
    for (size_t k = 0; k < names.size(); ++k) {
        const std::vector<double>* theirs = k < other.values.size() ? &other.values[k] : nullptr;
        for (size_t i = size_t(start); i < other.points.size(); ++i)
            values[k].push_back(theirs && i < theirs->size() ? (*theirs)[i] : -1e10);
    }
}

void FieldPolyline::reverse() {
    Polyline::reverse();
    for (auto& list : values)
        std::reverse(list.begin(), list.end());
}

FieldPolyline FieldPolyline::join(const FieldPolyline& other, double r, bool skip_first) const {
    if (!same_names(other))
        return *this;
    // Start index 1 drops the first point of whichever part goes second; a second part of one
    // point then adds nothing.
    const int e = skip_first ? 1 : 0;
    auto joined = [e](FieldPolyline first, const FieldPolyline& second) {
        first.append(second, e);
        return first;
    };
    auto reversed = [](FieldPolyline p) {
        p.reverse();
        return p;
    };
    // An empty part has no ends to measure: the distance would come back as -1e10, which passes d
    // <= r for any ordinary r and would look like contact.
    if (points.empty() || other.points.empty())
        return joined(*this, other);
    const int last = size() - 1, other_last = other.size() - 1;
    auto within = [r](double d) { return d <= r; };
    // The first pair within r wins, so the order of these tests decides the result when several
    // ends are close.
    if (within(polyline_point_distance(*this, last, other, 0)))
        return joined(*this, other);
    if (within(polyline_point_distance(*this, last, other, other_last)))
        return joined(*this, reversed(other));
    if (within(polyline_point_distance(*this, 0, other, other_last)))
        return joined(other, *this);
    if (within(polyline_point_distance(*this, 0, other, 0)))
        return joined(reversed(other), *this);
    // With no ends within r the result is empty, whereas differing names return this polyline
    // unchanged.
    return FieldPolyline();
}

double polyline_point_distance(const Polyline& p, int i, const Polyline& q, int j) {
    if (!in_range(i, p.points.size()) || !in_range(j, q.points.size()))
        return -1e10;
    return (p.points[size_t(i)] - q.points[size_t(j)]).length();
}

void destroy_polylines(std::vector<FieldPolyline>& list) { list.clear(); }

} // namespace qor
