#include "ostra/section_sampling.h"

#include "ostra/wall_surfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using master_t = qor::FieldMaster<qor::xyzVec<double>>;
using scalar_field = qor::Field<double, qor::xyzVec<double>>;
using vec = qor::xyzVec<double>;

// The plane's frame: x is the distance from the plane, (y, z) the place in it.
struct plane_frame {
    vec p0;
    double c1, s1, c2, s2;

    void apply(double qx, double qy, double qz, double &x, double &y, double &z) const {
        const double dx = qx - p0.x, dy = qy - p0.y, dz = qz - p0.z;
        const double x1 = c1 * dx - s1 * dz;
        z = s1 * dx + c1 * dz;
        x = c2 * x1 + s2 * dy;
        y = c2 * dy - s2 * x1;
    }
};

double sign(double t) { return t < 0 ? -1.0 : 1.0; }

bool find_plane(const master_t &m, plane_frame &frame) {
    if (m.blocks_number() == 0 || m.nodes_number(0) == 0)
        return false;
    const vec p0 = m.nodes[0].data[0];
    const vec *p1 = nullptr;
    int b1 = -1, i1 = -1;
    for (int b = 0; b < m.blocks_number() && !p1; ++b)
        for (int i = 0; i < m.nodes_number(b); ++i) {
            const vec &q = m.nodes[b].data[i];
            if (q.x != p0.x || q.y != p0.y || q.z != p0.z) {
                p1 = &q, b1 = b, i1 = i;
                break;
            }
        }
    if (!p1)
        return false;
    const double bx = p1->x - p0.x, by = p1->y - p0.y, bz = p1->z - p0.z;
    double nx = 0, ny = 0, nz = 0;
    bool found = false;
    for (int b = 0; b < m.blocks_number() && !found; ++b)
        for (int i = m.nodes_number(b) - 1; i >= 0; --i) {
            if ((b == 0 && i == 0) || (b == b1 && i == i1))
                continue;
            const vec &q = m.nodes[b].data[i];
            const double ax = q.x - p0.x, ay = q.y - p0.y, az = q.z - p0.z;
            nx = ay * bz - az * by;
            ny = az * bx - ax * bz;
            nz = ax * by - ay * bx;
            if ((std::abs(nx) >= 1e-13 || std::abs(ny) >= 1e-13 || std::abs(nz) >= 1e-13) &&
                ax * ax + ay * ay + az * az >= 1e-13 && bx * bx + by * by + bz * bz >= 1e-13) {
                found = true;
                break;
            }
        }
    if (!found)
        return false;
    if (nx < 0 || (nx == 0 && ny < 0))
        nx = -nx, ny = -ny, nz = -nz;
    const double pi = std::acos(-1.0);
    const double r = std::sqrt(nx * nx + nz * nz);
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    double a1, a2;
    if (nx != 0) {
        a1 = -sign(nz) * std::acos(std::abs(nx) / r);
        a2 = sign(ny) * std::acos(r / length);
    } else if (ny == 0) {
        a1 = pi / 2, a2 = 0;
    } else if (nz == 0) {
        a1 = 0, a2 = pi / 2;
    } else {
        a1 = -sign(nz) * pi / 2;
        a2 = sign(ny) * std::acos(std::abs(nz) / length);
    }
    frame = {p0, std::cos(a1), std::sin(a1), std::cos(a2), std::sin(a2)};
    return true;
}

struct cut_point {
    double y, z, s;
    std::size_t values; // first of its values in the shared list
};

// Everything the scatter needs: the cut points, the surface nodes in the
// plane (all blocks, in order) and the sums of every node.
struct sampling {
    std::size_t variables = 0;
    std::vector<cut_point> cuts;
    std::vector<float> cut_values;
    std::vector<double> ny, nz;
    std::vector<double> sums, weights, same_sums;
    std::vector<int> counts, same_counts;

    void contribute(std::size_t k, const cut_point &c, double d2) {
        const float *v = cut_values.data() + c.values;
        if (d2 == 0) {
            for (std::size_t f = 0; f < variables; ++f)
                same_sums[k * variables + f] += v[f];
            ++same_counts[k];
            return;
        }
        const double w = 1 / std::sqrt(d2);
        for (std::size_t f = 0; f < variables; ++f)
            sums[k * variables + f] += w * v[f];
        weights[k] += w;
        ++counts[k];
    }
    double d2(const cut_point &c, std::size_t k) const {
        const double dy = c.y - ny[k], dz = c.z - nz[k];
        return dy * dy + dz * dz;
    }
};

void scatter_plain(sampling &s) {
    const std::size_t n = s.ny.size();
    for (const cut_point &c : s.cuts) {
        const double radius = 2.25 * c.s;
        bool any = false;
        std::size_t nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < n; ++k) {
            const double d2 = s.d2(c, k);
            if (d2 < radius) {
                s.contribute(k, c, d2);
                any = true;
            } else if (d2 < best) {
                best = d2;
                nearest = k;
            }
        }
        if (!any && n > 0)
            s.contribute(nearest, c, best);
    }
}

// The surface nodes in cells of the plane; a cut point looks only at the cells
// its radius reaches, and one without a node inside looks ring by ring for the
// nearest, so every node gets the same contributions in the same order.
class node_buckets {
  public:
    explicit node_buckets(const sampling &s) {
        const std::size_t n = s.ny.size();
        y0_ = *std::min_element(s.ny.begin(), s.ny.end());
        z0_ = *std::min_element(s.nz.begin(), s.nz.end());
        const double y1 = *std::max_element(s.ny.begin(), s.ny.end());
        const double z1 = *std::max_element(s.nz.begin(), s.nz.end());
        g_ = int(std::clamp(std::ceil(std::sqrt(double(n) / 2)), 1.0, 2048.0));
        hy_ = y1 > y0_ ? (y1 - y0_) / g_ : 1.0;
        hz_ = z1 > z0_ ? (z1 - z0_) / g_ : 1.0;
        start_.assign(std::size_t(g_) * std::size_t(g_) + 1, 0);
        std::vector<std::size_t> cell(n);
        for (std::size_t k = 0; k < n; ++k) {
            cell[k] = this->cell(std::clamp(iy(s.ny[k]), 0, g_ - 1), std::clamp(iz(s.nz[k]), 0, g_ - 1));
            ++start_[cell[k] + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        members_.resize(n);
        std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            members_[fill[cell[k]]++] = k;
    }

    // The node of each slot: the scatter works on slots, nodes of one cell
    // side by side, and the sums are put back in node order afterwards.
    const std::vector<std::size_t> &members() const { return members_; }

    void scatter(sampling &s, const cut_point &c) const {
        const double radius = 2.25 * c.s;
        const double r = std::sqrt(radius);
        // One cell more on every side than the radius reaches.
        const int ya = iy(c.y - r) - 1, yb = iy(c.y + r) + 1;
        const int za = iz(c.z - r) - 1, zb = iz(c.z + r) + 1;
        bool any = false;
        const int j0 = std::max(za, 0), j1 = std::min(zb, g_ - 1);
        if (j0 <= j1)
            for (int i = std::max(ya, 0); i <= std::min(yb, g_ - 1); ++i) {
                const std::size_t end = start_[cell(i, j1) + 1];
                for (std::size_t m = start_[cell(i, j0)]; m < end; ++m) {
                    const double d2 = s.d2(c, m);
                    if (d2 < radius) {
                        s.contribute(m, c, d2);
                        any = true;
                    }
                }
            }
        if (!any)
            nearest(s, c);
    }

  private:
    int iy(double y) const { return index(y, y0_, hy_); }
    int iz(double z) const { return index(z, z0_, hz_); }
    int index(double v, double v0, double h) const {
        const double t = std::floor((v - v0) / h);
        return int(std::clamp(t, -1.0, double(g_)));
    }
    std::size_t cell(int i, int j) const { return std::size_t(i) * std::size_t(g_) + std::size_t(j); }

    // Squared distance from the point to the cell widened by one cell each way.
    double cell_bound(const cut_point &c, int i, int j) const {
        const double ylo = y0_ + (i - 1) * hy_, yhi = y0_ + (i + 2) * hy_;
        const double zlo = z0_ + (j - 1) * hz_, zhi = z0_ + (j + 2) * hz_;
        const double dy = c.y < ylo ? ylo - c.y : (c.y > yhi ? c.y - yhi : 0);
        const double dz = c.z < zlo ? zlo - c.z : (c.z > zhi ? c.z - zhi : 0);
        return (dy * dy + dz * dz) * (1 - 1e-9);
    }

    void nearest(sampling &s, const cut_point &c) const {
        const int ci = std::clamp(iy(c.y), 0, g_ - 1), cj = std::clamp(iz(c.z), 0, g_ - 1);
        double best = std::numeric_limits<double>::infinity();
        std::size_t chosen = 0;
        bool found = false;
        for (int ring = 0; ring <= g_; ++ring) {
            double ring_bound = std::numeric_limits<double>::infinity();
            auto look = [&](int i, int j) {
                if (i < 0 || j < 0 || i >= g_ || j >= g_)
                    return;
                const double bound = cell_bound(c, i, j);
                ring_bound = std::min(ring_bound, bound);
                if (found && bound > best)
                    return;
                for (std::size_t m = start_[cell(i, j)]; m < start_[cell(i, j) + 1]; ++m) {
                    const double d2 = s.d2(c, m);
                    if (!found || d2 < best || (d2 == best && members_[m] < members_[chosen]))
                        best = d2, chosen = m, found = true;
                }
            };
            for (int i = ci - ring; i <= ci + ring; ++i) {
                look(i, cj - ring);
                if (ring > 0)
                    look(i, cj + ring);
            }
            for (int j = cj - ring + 1; j <= cj + ring - 1; ++j) {
                look(ci - ring, j);
                look(ci + ring, j);
            }
            if (found && ring_bound > best)
                break;
        }
        if (found)
            s.contribute(chosen, c, best);
    }

    double y0_, z0_, hy_, hz_;
    int g_;
    std::vector<std::size_t> start_, members_;
};

bool sample(master_t &m, const avus_nodes &nodes, const avus_faces &faces,
            const solution_variables &solution, bool plain) {
    std::vector<scalar_field *> fields;
    std::vector<const std::vector<float> *> values;
    for (const auto &[name, list] : solution) {
        auto *f = dynamic_cast<scalar_field *>(m.field_at(variable_field(m, name)));
        if (!f)
            continue; // a flag or vector field of that name is not the variable's
        for (int b = 0; b < m.blocks_number(); ++b)
            if (!f->has_data(b) || f->blocks[b].size != m.nodes_number(b)) {
                m.ensure_block(b);
                f->set_block(b, m.nodes_number(b));
            }
        fields.push_back(f);
        values.push_back(&list);
    }
    auto fill_all = [&](double v) {
        for (scalar_field *f : fields)
            for (int b = 0; b < m.blocks_number(); ++b)
                std::fill(f->blocks[b].data, f->blocks[b].data + f->blocks[b].size, v);
    };
    plane_frame frame;
    if (!find_plane(m, frame)) {
        fill_all(no_sample);
        return false;
    }

    sampling s;
    s.variables = fields.size();
    std::vector<float> gx(nodes.size()), gy(nodes.size()), gz(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        double x, y, z;
        frame.apply(nodes[k].x, nodes[k].y, nodes[k].z, x, y, z);
        gx[k] = float(x), gy[k] = float(y), gz[k] = float(z);
    }
    auto value_at = [&](std::size_t f, std::int32_t node) {
        const auto &list = *values[f];
        const std::size_t i = std::size_t(node) - 1;
        return i < list.size() ? list[i] : 0.0f;
    };
    for (const avus_face &face : faces) {
        const std::size_t count = face.nodes.size();
        if (count == 0)
            continue;
        const std::size_t first = std::size_t(face.nodes[0]);
        double extent = 0;
        for (std::size_t i = 1; i < count; ++i) {
            const std::size_t k = std::size_t(face.nodes[i]);
            const double dx = double(gx[k]) - gx[first], dy = double(gy[k]) - gy[first],
                         dz = double(gz[k]) - gz[first];
            extent = std::max(extent, dx * dx + dy * dy + dz * dz);
        }
        for (std::size_t e = 0; e < count; ++e) {
            const std::int32_t na = face.nodes[e == 0 ? count - 1 : e - 1], nb = face.nodes[e];
            const double xa = gx[std::size_t(na)], xb = gx[std::size_t(nb)];
            if (!((xa <= 0 && 0 < xb) || (xb <= 0 && 0 < xa)))
                continue;
            const double t = xb == xa ? 0 : -xa / (xb - xa);
            const double ya = gy[std::size_t(na)], za = gz[std::size_t(na)];
            s.cuts.push_back({ya + t * (gy[std::size_t(nb)] - ya), za + t * (gz[std::size_t(nb)] - za),
                              extent, s.cut_values.size()});
            for (std::size_t f = 0; f < s.variables; ++f) {
                const float va = value_at(f, na), vb = value_at(f, nb);
                const float difference = vb - va;
                s.cut_values.push_back(float(va + t * difference));
            }
        }
    }
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int i = 0; i < m.nodes_number(b); ++i) {
            const vec &q = m.nodes[b].data[i];
            double x, y, z;
            frame.apply(q.x, q.y, q.z, x, y, z);
            s.ny.push_back(y);
            s.nz.push_back(z);
        }
    const std::size_t n = s.ny.size();
    s.sums.assign(n * s.variables, 0.0);
    s.same_sums.assign(n * s.variables, 0.0);
    s.weights.assign(n, 0.0);
    s.counts.assign(n, 0);
    s.same_counts.assign(n, 0);
    if (plain || n == 0) {
        scatter_plain(s);
    } else {
        const node_buckets buckets(s);
        const std::vector<std::size_t> &node = buckets.members();
        sampling slots;
        slots.variables = s.variables;
        slots.cut_values.swap(s.cut_values);
        for (std::size_t m = 0; m < n; ++m) {
            slots.ny.push_back(s.ny[node[m]]);
            slots.nz.push_back(s.nz[node[m]]);
        }
        slots.sums.assign(n * s.variables, 0.0);
        slots.same_sums.assign(n * s.variables, 0.0);
        slots.weights.assign(n, 0.0);
        slots.counts.assign(n, 0);
        slots.same_counts.assign(n, 0);
        for (const cut_point &c : s.cuts)
            buckets.scatter(slots, c);
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t k = node[m];
            for (std::size_t f = 0; f < s.variables; ++f) {
                s.sums[k * s.variables + f] = slots.sums[m * s.variables + f];
                s.same_sums[k * s.variables + f] = slots.same_sums[m * s.variables + f];
            }
            s.weights[k] = slots.weights[m];
            s.counts[k] = slots.counts[m];
            s.same_counts[k] = slots.same_counts[m];
        }
    }
    std::size_t k = 0;
    for (int b = 0; b < m.blocks_number(); ++b)
        for (int i = 0; i < m.nodes_number(b); ++i, ++k)
            for (std::size_t f = 0; f < s.variables; ++f) {
                double v = no_sample;
                if (s.same_counts[k] > 0)
                    v = s.same_sums[k * s.variables + f] / s.same_counts[k];
                else if (s.counts[k] > 0)
                    v = s.sums[k * s.variables + f] * (1 / s.weights[k]);
                fields[f]->blocks[b].data[i] = v;
            }
    return true;
}

} // namespace

void build_section_plate(const section_plate &plate, master_t &master) {
    const int n = plate.resolution;
    master.resize(1);
    master.set_nodes_number(0, n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = plate.first_min + i * (plate.first_max - plate.first_min) / (n - 1);
            const double w = plate.second_min + j * (plate.second_max - plate.second_min) / (n - 1);
            const double p = plate.position;
            vec &q = master.nodes[0].data[i + j * n];
            if (plate.axis == "X")
                q = vec(p, u, w);
            else if (plate.axis == "Y")
                q = vec(u, p, w);
            else if (plate.axis == "Z")
                q = vec(u, w, p);
            else
                q = vec(0, 0, 0);
        }
    master.set_topology(0, new qor::StructMesh(n, n));
}

bool sample_section(master_t &master, const avus_nodes &nodes, const avus_faces &faces,
                    const solution_variables &solution) {
    return sample(master, nodes, faces, solution, false);
}

bool sample_section_plain(master_t &master, const avus_nodes &nodes, const avus_faces &faces,
                          const solution_variables &solution) {
    return sample(master, nodes, faces, solution, true);
}
