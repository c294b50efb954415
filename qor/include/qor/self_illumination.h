#pragma once
// Removal of the light that the facing parts of a surface throw on each other.

#include "api/field_master.h"
#include "api/xyz_vec.h"
#include "qor/export.h"

#include <algorithm>
#include <string>

// True when a face of a visible block lies across the segment from P to
// P + d strictly between its ends (u = d / L, L = |d|).
QORLIB_API bool segment_is_blocked(qor::FieldMaster<qor::xyzVec<double>>& master,
                                   const qor::xyzVec<double>& d, const qor::xyzVec<double>& u,
                                   double L, const qor::xyzVec<double>& P);

// Writes the field `name` less twice ratio times the light each node receives
// from the nodes facing it into the field `name` + "_si" (made when absent).
QORLIB_API void self_illumination_correction(qor::FieldMaster<qor::xyzVec<double>>& master,
                                             const std::string& name, double ratio,
                                             bool check_visibility);

namespace qor::self_illumination {

// The two cheap rejections of the visibility test: false only for a triangle
// that cannot lie across the segment (along it, and near enough to its line).
inline bool may_cross(const xyzVec<double>* V[3], const xyzVec<double>& P,
                      const xyzVec<double>& u, double L) {
    double p[3], h[3];
    for (int k = 0; k < 3; ++k) {
        const xyzVec<double> w = *V[k] - P;
        p[k] = w.dot(u);
        h[k] = w.dot(w) - p[k] * p[k];
    }
    bool between = false, before = false, after = false;
    for (int k = 0; k < 3; ++k) {
        between = between || (p[k] > 0 && p[k] < L);
        before = before || p[k] <= 0;
        after = after || p[k] >= L;
    }
    if (!between && !(before && after))
        return false;
    const xyzVec<double> e0 = *V[1] - *V[0], e1 = *V[2] - *V[1], e2 = *V[0] - *V[2];
    const double e = std::max({e0.dot(e0), e1.dot(e1), e2.dot(e2)});
    return std::max({h[0], h[1], h[2]}) <= e;
}

} // namespace qor::self_illumination
