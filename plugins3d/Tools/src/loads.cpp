#include "tools/loads.h"

#include "api/field_selection.h"
#include "tools/field_access.h"

#include <cmath>

namespace tools {

const char *const pressure_name_message =
    "Function name must be 'Cp', 'Cp_cp', 'P', 'p', 'P/Poo' or 'P/Pcp'";

pressure_function find_pressure_function(const master_t &master) {
    static const struct {
        const char *name;
        pressure_kind kind;
    } names[] = {{"Cp", pressure_kind::coefficient}, {"Cp_cp", pressure_kind::coefficient},
                 {"P/Poo", pressure_kind::ratio},    {"P/Pcp", pressure_kind::ratio},
                 {"P", pressure_kind::pressure},     {"p", pressure_kind::pressure}};
    for (const auto &n : names)
        if (find_scalar(master, n.name))
            return {master.field_index(n.name), n.kind};
    return {};
}

namespace {

constexpr double absent = -1e10;

// Sums of one pass: the element's mean value becomes the integrated value w.
class load_sums {
  public:
    load_sums(const airdyn_par &par, pressure_kind kind, bool closed_loop)
        : p_inf_(par.p_inf), q_(0.7 * par.mach * par.mach), kind_(kind), closed_(closed_loop),
          focus_(par.focus_x, par.focus_y, par.focus_z) {}

    void add(const V &n, double m, const V &centre) {
        const V f = n * integrated(m);
        force += f;
        moment += (centre - focus_).cross(f);
    }

    V force, moment;

  private:
    double integrated(double m) const {
        switch (kind_) {
        case pressure_kind::coefficient:
            return closed_ ? m : m + 1 / q_;
        case pressure_kind::ratio:
            return closed_ ? (m - 1) / q_ : m / q_;
        default:
            return closed_ ? (m / p_inf_ - 1) / q_ : m / p_inf_ / q_;
        }
    }

    double p_inf_, q_;
    pressure_kind kind_;
    bool closed_;
    V focus_;
};

bool all_selected(const node_selection &sel, const bool *flags, const int *c, int n) {
    if (!sel.active())
        return true;
    if (!flags)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(flags);
    for (int k = 0; k < n; ++k)
        if (bytes[c[k]] == 0)
            return false;
    return true;
}

void structured_block(const qor::StructMesh &grid, const V *p, const double *v, int count,
                      const node_selection &sel, const bool *flags, load_sums &sums) {
    const int ni = grid.ni, nj = grid.nj;
    if (ni < 2 || nj < 2 || (long long)ni * nj > count)
        return;
    for (int j = 0; j <= nj - 2; ++j)
        for (int i = 1; i <= ni - 1; ++i) {
            const int c[4] = {i - 1 + j * ni, i + j * ni, i - 1 + (j + 1) * ni, i + (j + 1) * ni};
            const double a = v[c[0]], b = v[c[1]], cc = v[c[2]], d = v[c[3]];
            if (a == absent || b == absent || cc == absent || d == absent)
                continue;
            if (!all_selected(sel, flags, c, 4))
                continue;
            const V &A = p[c[0]], &B = p[c[1]], &C = p[c[2]], &D = p[c[3]];
            const V n = (B - C).cross(A - D) * 0.5;
            sums.add(n, (a + b + cc + d) / 4, (A + B + C + D) / 4.0);
        }
}

void element_block(qor::UnstructMeshBase &list, const V *p, const double *v, int count,
                   const node_selection &sel, const bool *flags, load_sums &sums) {
    for_each_element(list, count, [&](const int *c, int corners) {
        for (int k = 0; k < corners; ++k)
            if (v[c[k]] == absent)
                return false;
        if (!all_selected(sel, flags, c, corners))
            return false;
        const V &A = p[c[0]], &B = p[c[1]], &C = p[c[2]];
        if (corners == 3) {
            const V n = (C - A).cross(B - A) * 0.5;
            sums.add(n, (v[c[0]] + v[c[1]] + v[c[2]]) * 0.3333333333333333,
                     (A + B + C) * 0.3333333333333333);
        } else {
            const V &D = p[c[3]];
            const V n = (B - D).cross(A - C) * 0.5;
            sums.add(n, (v[c[0]] + v[c[1]] + v[c[2]] + v[c[3]]) / 4, (A + B + C + D) / 4.0);
        }
        return false;
    });
}

} // namespace

bool integrate_loads(master_t &master, const airdyn_par &par, bool closed_loop, load_results &out) {
    const pressure_function pf = find_pressure_function(master);
    if (pf.index < 0)
        return false;
    auto *f = static_cast<scalar_field *>(master.fields[size_t(pf.index)]);
    load_sums sums(par, pf.kind, closed_loop);
    const node_selection sel(master);
    for (int b = 0; b < master.blocks_number(); ++b) {
        if (!qor::block_is_visible(b, master))
            continue;
        const double *v = block_values(f, master, b);
        if (!v)
            continue;
        qor::TopologyBase *t = master.topology(b);
        const V *p = master.nodes[b].data;
        const int count = master.nodes_number(b);
        if (qor::StructMesh *grid = t->as_struct())
            structured_block(*grid, p, v, count, sel, sel.flags(b), sums);
        else if (qor::UnstructMeshBase *list = t->as_unstruct())
            element_block(*list, p, v, count, sel, sel.flags(b), sums);
    }

    const double S = par.spec_square, L = par.spec_length;
    const V &F = sums.force, &M = sums.moment;
    load_results r;
    r.Ca = F.x / S;
    r.Cn = F.y / S;
    r.Cm = F.z / S;
    const double a = par.alpha * 0.01745329, be = par.beta * 0.01745329;
    r.Cx =
        std::cos(a) * std::cos(be) * r.Ca + std::sin(a) * std::cos(be) * r.Cn + std::sin(be) * r.Cm;
    r.Cy = std::cos(a) * r.Cn - std::sin(a) * r.Ca;
    r.Cz = std::cos(be) * r.Cm -
           (std::sin(a) * std::sin(be) * r.Cn + std::cos(a) * std::sin(be) * r.Ca);
    r.Ma = M.x / (S * L);
    r.Mn = M.y / (S * L);
    r.Mm = M.z / (S * par.chord);
    if (closed_loop) {
        const V h1(par.hinge_x1, par.hinge_y1, par.hinge_z1);
        const V e = V(par.hinge_x2, par.hinge_y2, par.hinge_z2) - h1;
        const V focus(par.focus_x, par.focus_y, par.focus_z);
        const V mh = M + (focus - h1).cross(F);
        if (e.dot(e) == 0)
            r.Ms = undefined_moment;
        else
            r.Ms = mh.dot(e * (1 / e.length())) / (par.hinge_length * par.hinge_square);
    } else {
        r.Ms = out.Ms;
    }
    out = r;
    return true;
}

} // namespace tools
