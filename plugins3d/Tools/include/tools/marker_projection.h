#pragma once

// A pressure port moved onto the surface of the field: along the normal of the
// nearest node when all three coordinates are known, along the axis of the
// absent one otherwise, and the field function's value there.
#include "api/markers.h"
#include "tools/field_access.h"

#include <vector>

namespace tools {

using V = qor::xyzVec<double>;
using master_t = qor::FieldMaster<V>;

// The next meeting of the line through `point` along `direction` (not zero)
// with a triangle of a shown block on which both the function and the normals
// hold data, skipping meetings already in `hits` and triangles touching an
// absent value; with facing_only, only faces seen from where the line comes.
// False when there is none.
bool next_surface_hit(master_t &master, scalar_field &function, vector_field &normals,
                      const std::vector<V> &hits, const V &point, const V &direction, V &hit,
                      double &value, bool facing_only);

// Every hit next_surface_hit gives when called again and again with the hits
// so far, in the same order, found among the triangles whose projection along
// the direction comes near the line (one scan of the surface per line).
void collect_surface_hits(master_t &master, scalar_field &function, vector_field &normals,
                          const V &point, const V &direction, bool facing_only,
                          std::vector<V> &points, std::vector<double> &values);

// The surface of one correction run for all of its markers: the triangles
// that next_surface_hit scans and the nodes of the nearest-node search, in
// their order, in runs of consecutive ones with the box of each run. A marker
// then reads only the runs its line or its nearest node can lie in, with the
// same results as the plain scans.
class surface_index {
  public:
    surface_index(master_t &master, scalar_field &function, vector_field &normals);

    struct triangle {
        int block, a, b, c;
    };
    struct run {
        V lo, hi;
        bool open = false; // a corner not finite: always read
        int block = 0, first = 0, last = 0;
    };

    scalar_field &function;
    vector_field &normals;
    std::vector<triangle> triangles;
    std::vector<run> triangle_runs; // ranges of `triangles`
    std::vector<run> node_runs;     // ranges of a block's nodes
};

// One marker projected; `value` is 0 unless it is taken. False when the whole
// correction must stop (its message shown when verbose).
bool FieldOnMarker(master_t &master, const std::string &function_name, marker &m, bool x_known,
                   bool y_known, bool z_known, double deflection, bool normalVisible, double &value,
                   bool verbose, const surface_index *index = nullptr);

} // namespace tools
