#pragma once

// Polylines: points with an optional normal and a curve parameter each, and
// field polylines that add named function values per point. The surface
// section yields them; the chart joins and plots them; the field formats read
// and write them. Out-of-range accessors answer marker values: (0, 0, 0) for
// points and normals, -1e12 for a parameter, -5e13 for a function value.
#include "api/xyz_vec.h"

#include <string>
#include <vector>

namespace qor {

class Polyline {
public:
    unsigned char has_normals = 0; // 1: one normal per point
    std::vector<xyzVec<double>> points;
    std::vector<xyzVec<double>> normals;
    std::vector<double> parameters; // one per point

    int size() const { return int(points.size()); }
    void clear();
    // With normals kept, the new point gets (0, 0, 0).
    void push_back(const xyzVec<double>& point, double parameter);
    // The first normal given makes every earlier point's normal (0, 0, 0).
    void push_back(const xyzVec<double>& point, const xyzVec<double>& normal, double parameter);
    // The other's points from start on; nothing when start is not one of them.
    void append(const Polyline& other, int start);
    void reverse();
    xyzVec<double> point(int i) const;
    xyzVec<double> normal(int i) const;
};

class FieldPolyline : public Polyline {
public:
    std::vector<std::string> names;
    std::vector<std::vector<double>> values; // one list per name, one value per point

    FieldPolyline() {}
    // Takes the names and values only when the geometry has points, there is
    // a value list per name, and the first list has a value per point.
    FieldPolyline(const Polyline& geometry, const std::vector<std::string>& names,
                  const std::vector<std::vector<double>>& values);

    void clear();
    // The first function of that name, -1 when none.
    int function_index(const std::string& name) const;
    // A name that is no function gives curve parameter i (-1e12 out of range);
    // a function its value at point i (-5e13 out of range).
    double value(const std::string& name, int i) const;
    // Function k's value at point i; -5e13 when k is not below the name count
    // or i is out of range; a negative k gives curve parameter i (-1e12 out of
    // range).
    double value(int k, int i) const;
    // Nothing unless both carry the same names in the same order and start is
    // one of the other's points.
    void append(const FieldPolyline& other, int start);
    void reverse();
    // The two joined where an end of one lies within the tolerance of an end of
    // the other (this's last to other's first, last to last, first to last,
    // first to first, in that order); the skip flag drops the duplicate joining
    // point. Ends that do not meet give an empty polyline; other names a copy
    // of this.
    FieldPolyline join(const FieldPolyline& other, double tolerance, bool skip_first) const;
    bool same_names(const FieldPolyline& other) const { return names == other.names; }
};

// Distance between point i of p and point j of q; -1e10 when either is out of
// range.
double polyline_point_distance(const Polyline& p, int i, const Polyline& q, int j);

// Empties a list of polylines.
void destroy_polylines(std::vector<FieldPolyline>& list);

} // namespace qor
