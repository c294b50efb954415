#include "tools/loads.h"

#include "api/field_selection.h"
#include "tools/field_access.h"

#include "algorithms/core/row_workers.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

// One element's part of the sums: its force and its moment about the focus
// (plain numbers, so that bands of them are small and need no setting up).
struct load_share {
    double f[3], m[3];
};

// Adding -0 leaves every sum as it is (+0, NaN and infinities included), so
// an element that takes no part may add this share.
constexpr load_share no_share{{-0.0, -0.0, -0.0}, {-0.0, -0.0, -0.0}};

// Sums of one pass: the element's mean value becomes the integrated value w.
class load_sums {
  public:
    load_sums(const airdyn_par &par, pressure_kind kind, bool closed_loop)
        : p_inf_(par.p_inf), q_(0.7 * par.mach * par.mach), kind_(kind), closed_(closed_loop),
          focus_(par.focus_x, par.focus_y, par.focus_z) {}

    [[gnu::always_inline]] load_share share(const V &n, double m, const V &centre) const {
        const V f = n * integrated(m);
        const V moment = (centre - focus_).cross(f);
        return {{f.x, f.y, f.z}, {moment.x, moment.y, moment.z}};
    }
    void add(const load_share &s) {
        force += V(s.f[0], s.f[1], s.f[2]);
        moment += V(s.m[0], s.m[1], s.m[2]);
    }

    V force, moment;
    // The shares of the band being made and of the band before (the shared
    // passes), kept for the pass's blocks.
    std::unique_ptr<load_share[]> bands[2];
    long long band_size = 0;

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

// What one block's elements read: node places, function values, the
// selection and the sums' constants.
struct block_view {
    const V *p;
    const double *v;
    int count;
    const node_selection &sel;
    const bool *flags;
    const load_sums &sums;

    // Element (i - 1, j) .. (i, j + 1) of a structured block of ni columns.
    [[gnu::always_inline]] bool structured(int ni, int i, int j, load_share &out) const {
        const int c[4] = {i - 1 + j * ni, i + j * ni, i - 1 + (j + 1) * ni, i + (j + 1) * ni};
        const double a = v[c[0]], b = v[c[1]], cc = v[c[2]], d = v[c[3]];
        if (a == absent || b == absent || cc == absent || d == absent)
            return false;
        if (!all_selected(sel, flags, c, 4))
            return false;
        const V &A = p[c[0]], &B = p[c[1]], &C = p[c[2]], &D = p[c[3]];
        const V n = (B - C).cross(A - D) * 0.5;
        out = sums.share(n, (a + b + cc + d) / 4, (A + B + C + D) / 4.0);
        return true;
    }

    // An element of N = 3 or 4 corners, all among the block's nodes.
    template <int N> [[gnu::always_inline]] bool element(const int *c, load_share &out) const {
        for (int k = 0; k < N; ++k)
            if (v[c[k]] == absent)
                return false;
        if (!all_selected(sel, flags, c, N))
            return false;
        const V &A = p[c[0]], &B = p[c[1]], &C = p[c[2]];
        if constexpr (N == 3) {
            const V n = (C - A).cross(B - A) * 0.5;
            out = sums.share(n, (v[c[0]] + v[c[1]] + v[c[2]]) * 0.3333333333333333,
                             (A + B + C) * 0.3333333333333333);
        } else {
            const V &D = p[c[3]];
            const V n = (B - D).cross(A - C) * 0.5;
            out = sums.share(n, (v[c[0]] + v[c[1]] + v[c[2]] + v[c[3]]) / 4, (A + B + C + D) / 4.0);
        }
        return true;
    }
};

bool structured_size(const qor::StructMesh &grid, int count) {
    return grid.ni >= 2 && grid.nj >= 2 && (long long)grid.ni * grid.nj <= count;
}

// The plain passes: element by element, each share added as it is made.
void structured_block_plain(const qor::StructMesh &grid, const block_view &view, load_sums &sums) {
    if (!structured_size(grid, view.count))
        return;
    load_share s;
    for (int j = 0; j <= grid.nj - 2; ++j)
        for (int i = 1; i <= grid.ni - 1; ++i)
            if (view.structured(grid.ni, i, j, s))
                sums.add(s);
}

void element_block_plain(qor::UnstructMeshBase &list, const block_view &view, load_sums &sums) {
    for_each_element(list, view.count, [&](const int *c, int corners) {
        load_share s;
        if (corners == 3 ? view.element<3>(c, s) : view.element<4>(c, s))
            sums.add(s);
        return false;
    });
}

// The shares of elements 0 .. count - 1 added in element order, so the sums
// round exactly as in the plain pass: the row workers make the shares of a
// band while this thread, in its first row, adds those of the band before.
// make(first, n, out) makes the shares of elements first .. first + n - 1,
// no_share for an element that takes no part.
template <class Make> void add_in_order(long long count, load_sums &sums, Make make) {
    constexpr long long band = 1 << 18, chunk = 1 << 12;
    std::unique_ptr<load_share[]> *shares = sums.bands;
    if (sums.band_size < std::min(band, count)) {
        sums.band_size = std::min(band, count);
        for (int k = 0; k < 2; ++k)
            shares[k] = std::make_unique_for_overwrite<load_share[]>(std::size_t(sums.band_size));
    }
    long long made = 0; // shares made and not yet added, in shares[1]
    auto add_made = [&] {
        for (long long e = 0; e < made; ++e)
            sums.add(shares[1][std::size_t(e)]);
        made = 0;
    };
    for (long long first = 0; first < count; first += band) {
        const long long n = std::min(band, count - first);
        load_share *out = shares[0].get();
        algo::detail::for_rows(
            int((n + chunk - 1) / chunk), chunk * 100,
            [&](int worker, int row) {
                if (worker == 0)
                    add_made();
                const long long at = row * chunk;
                make(first + at, std::min(n, at + chunk) - at, out + at);
            },
            [](int) {});
        add_made();
        shares[0].swap(shares[1]);
        made = n;
    }
    add_made();
}

void structured_block(const qor::StructMesh &grid, const block_view &view, load_sums &sums) {
    if (!structured_size(grid, view.count))
        return;
    const int ni = grid.ni, across = ni - 1;
    add_in_order((long long)across * (grid.nj - 1), sums, [&](long long first, long long n, load_share *out) {
        int i = int(first % across) + 1, j = int(first / across);
        for (long long e = 0; e < n; ++e) {
            if (!view.structured(ni, i, j, out[e]))
                out[e] = no_share;
            if (++i == ni)
                i = 1, ++j;
        }
    });
}

template <int N, class Corner>
void elements_in_order(int elements, const block_view &view, load_sums &sums, Corner corner) {
    add_in_order(elements, sums, [&](long long first, long long n, load_share *out) {
        for (long long e = 0; e < n; ++e) {
            int c[N];
            bool inside = true;
            for (int k = 0; k < N; ++k) {
                c[k] = corner(int(first + e), k);
                inside = inside && c[k] >= 0 && c[k] < view.count;
            }
            if (!inside || !view.template element<N>(c, out[e]))
                out[e] = no_share;
        }
    });
}

template <int N> void elements_of(qor::UnstructMeshBase &list, const block_view &view, load_sums &sums) {
    const int elements = list.size().first;
    // The class made by this module is read directly; another module's copy
    // through the base.
    if (auto *own = dynamic_cast<qor::UnstructMeshElement<N> *>(&list))
        elements_in_order<N>(elements, view, sums,
                             [own](int e, int k) { return own->elements[size_t(e)][size_t(k)]; });
    else
        elements_in_order<N>(elements, view, sums, [&list](int e, int k) { return list.index(e, k); });
}

void element_block(qor::UnstructMeshBase &list, const block_view &view, load_sums &sums) {
    switch (list.size().second) {
    case 3:
        return elements_of<3>(list, view, sums);
    case 4:
        return elements_of<4>(list, view, sums);
    default:
        return;
    }
}

bool integrate(master_t &master, const airdyn_par &par, bool closed_loop, load_results &out,
               bool plain) {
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
        const block_view view{master.nodes[b].data, v, master.nodes_number(b), sel, sel.flags(b), sums};
        if (qor::StructMesh *grid = t->as_struct())
            plain ? structured_block_plain(*grid, view, sums) : structured_block(*grid, view, sums);
        else if (qor::UnstructMeshBase *list = t->as_unstruct())
            plain ? element_block_plain(*list, view, sums) : element_block(*list, view, sums);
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

} // namespace

bool integrate_loads(master_t &master, const airdyn_par &par, bool closed_loop, load_results &out) {
    return integrate(master, par, closed_loop, out, false);
}

bool integrate_loads_plain(master_t &master, const airdyn_par &par, bool closed_loop,
                           load_results &out) {
    return integrate(master, par, closed_loop, out, true);
}

} // namespace tools
