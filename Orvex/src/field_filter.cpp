/*
 * Smooths a field by replacing node values with an average over neighbouring nodes that lie within
 * a radius and pass a test on their normals. filter_field works block by block: it copies the
 * block's values, shares the nodes out among row workers, gets each node's neighbours from
 * filter_search and passes them to average. The search either walks rings over the mesh of a
 * started block or, with acrossBlocks set, looks through a grid over the blocks. Shared tables
 * must be ready before searches run at once; each running search needs a lane of its own.
 */
#include "orvex/field_filter.h"

#include "algorithms/core/row_workers.h"

#include "field_filter_parts.h"

#include <algorithm>
#include <cmath>

using namespace filter_parts;

namespace {

// The 3 x 3 window of the structured node, from its column and row.
template <class Emit>
void window_of(const qor::StructMesh &s, int count, int node, const Emit &emit) {
    if (s.ni <= 0 || s.nj <= 0 || node < 0)
        return;
    // Nodes are numbered row by row, ni to a row. With ni 5, node 7 is column 2 of row 1, and its
    // window is 1 to 3, 6 to 8 and 11 to 13, itself included. At a border the window is cut off.
    const int c = node % s.ni, r = node / s.ni;
    if (r >= s.nj)
        return;
    for (int row = std::max(r - 1, 0); row <= std::min(r + 1, s.nj - 1); ++row)
        for (int col = std::max(c - 1, 0); col <= std::min(c + 1, s.ni - 1); ++col) {
            // The wide type keeps the product from overflowing, and the test drops positions
            // beyond the nodes the block holds.
            const long long j = col + (long long)row * s.ni;
            if (j < count)
                emit(int(j));
        }
}

double along(const V &v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Reusable marks: a node is marked when its stamp is the current one.
struct marks {
    std::vector<unsigned> stamp;
    unsigned now = 0;
    // Raising the counter forgets every mark without touching the array, so a search pays only for
    // the nodes it visits.
    void start(int count) {
        if (stamp.size() < size_t(count))
            stamp.assign(size_t(count), 0);
        // When the counter wraps round to 0, old stamps could match new ones. The array is
        // therefore cleared and counting resumes at 1, which leaves 0 to mean never marked.
        if (++now == 0) {
            std::fill(stamp.begin(), stamp.end(), 0);
            now = 1;
        }
    }
    // Returns true only the first time a node is met since start, which must have been called with
    // a count above u.
    bool take(int u) {
        if (stamp[size_t(u)] == now)
            return false;
        stamp[size_t(u)] = now;
        return true;
    }
};

// The rings of the mesh search over one block. Nodes of an older ring have
// all their neighbours visited already, so each ring grows from the last one
// alone, in the order the whole visited list would give.
struct ring_walk {
    int block = -1, count = 0;
    const V *pts = nullptr;
    const V *normals = nullptr; // null: the block has no "$_N"
    double r2 = 0, cos_angle = 0;
    int max_neighbours = 0;
    marks seen;
    std::vector<int> frontier, ring;

    // Keeps pointers into the master's nodes and normals, so it has to run again for another block
    // or after those arrays are moved.
    void prepare(filter_master &master, int b, const FilterParams &params) {
        block = b;
        count = block_exists(master, b) ? master.nodes[b].size : 0;
        pts = count > 0 ? master.nodes[b].data : nullptr;
        const vector_field *N = normals_field(master);
        normals = covers(N, master, b) && count > 0 ? N->blocks[b].data : nullptr;
        r2 = params.radius * params.radius;
        cos_angle = params.cosAngle;
        max_neighbours = params.maxNeighbours;
    }

    template <class Adjacent>
    void grow(int node, const Adjacent &adjacent, std::vector<FilterNeighbour> &out) {
        out.clear();
        if (node < 0 || node >= count)
            return;
        // The node itself is accepted without a test. It stays the only entry when fewer than two
        // neighbours are wanted or the block has no normals.
        out.push_back({block, node, 0});
        if (max_neighbours < 2 || !normals)
            return;
        const V p = pts[node], n = normals[node];
        seen.start(count);
        seen.take(node);
        frontier.assign(1, node);
        long long visited = 1;
        while ((long long)out.size() < count && visited < count) {
            ring.clear();
            for (int v : frontier)
                adjacent(v, [&](int u) {
                    if (u >= 0 && u < count && seen.take(u))
                        ring.push_back(u);
                });
            const size_t before = out.size();
            for (int u : ring) {
                // Squared lengths avoid the root. The comparison is strict, so a node exactly at
                // the radius stays out.
                const double d2 = squared_distance(pts[u], p);
                if (d2 < r2 && normals[u].dot(n) >= cos_angle)
                    out.push_back({block, u, d2});
            }
            visited += (long long)ring.size();
            // The walk ends at the first ring that adds nothing, even if nodes farther on would
            // pass. The limit is tested only after a whole ring, so the list may be too long until
            // sort_and_cut.
            if (out.size() == before || (long long)out.size() >= max_neighbours)
                break;
            // The whole ring becomes the new front, refused nodes included: if 3 of 8 were
            // accepted, the next ring still grows from all 8. Swapping keeps the memory of both
            // vectors in use.
            frontier.swap(ring);
        }
        sort_and_cut(out, max_neighbours, false);
    }
};

} // namespace

// Mesh lists and grid are filled before searches run side by side and are only read during them.
// The lanes hold what a search changes.
struct filter_search::tables {
    filter_master &master;
    FilterParams params;

    // Mesh search over the started block.
    int block = -1;
    int count = 0;
    const qor::StructMesh *structured = nullptr;
    // Node v owns the entries of adjacency from adjacency_start[v] up to, but not including,
    // adjacency_start[v + 1].
    std::vector<int> adjacency_start, adjacency; // unstructured: each node's list
    // What each lane of searches running at once uses for itself.
    struct lane {
        ring_walk walk;
        std::vector<int> accepted;
    };
    std::vector<lane> lanes = std::vector<lane>(1);

    // Radius search: every candidate node in one array (block by block), and
    // the cells of a grid whose side is at least the radius.
    bool grid_made = false;
    // Has one entry more than there are blocks. Global index g in block b is node g -
    // block_start[b], and a block left out of the search has equal start and end.
    std::vector<int> block_start; // first global index of each block
    std::vector<V> points, normals;
    std::vector<int> point_block;
    V low;
    double cell = 0;
    long long dims[3] = {0, 0, 0};
    std::vector<int> cell_start, cell_points;

    tables(filter_master &m, const FilterParams &p) : master(m), params(p) {}

    template <class Emit> void adjacent(int v, const Emit &emit) const {
        if (structured) {
            window_of(*structured, count, v, emit);
            return;
        }
        for (int a = adjacency_start[size_t(v)]; a < adjacency_start[size_t(v) + 1]; ++a)
            emit(adjacency[size_t(a)]);
    }

    void index_elements(qor::TopologyBase &t);
    void make_grid();
    long long cell_of(double x, int axis) const {
        // Clamping comes before the conversion, because a double too large for the integer type
        // has no defined result. Points far outside still land outside the grid. With low 0 and
        // cell 2, x 5 gives 2.5 and so cell 2.
        const double q = std::clamp((x - along(low, axis)) / cell, -2.0, double(dims[axis] + 1));
        return (long long)std::floor(q);
    }
};

// Each node's elements in order, then each node's list: itself, then the other
// corners of those elements, each once.
void filter_search::tables::index_elements(qor::TopologyBase &t) {
    const auto [elements, corners] = t.size();
    // last_element remembers the element that last counted a node, so an element naming a node
    // twice, such as corners 4, 5, 6, 6, counts once for node 6.
    std::vector<int> first(size_t(count) + 1, 0), last_element(size_t(count), -1);
    auto corner = [&](int e, int c) {
        const int j = t.index(e, c);
        return j >= 0 && j < count ? j : -1;
    };
    for (int e = 0; e < elements; ++e)
        for (int c = 0; c < corners; ++c)
            if (const int j = corner(e, c); j >= 0 && last_element[size_t(j)] != e) {
                last_element[size_t(j)] = e;
                ++first[size_t(j) + 1];
            }
    // Running sums turn counts into starting places: counts 2, 0, 3 become 0, 2, 2, 5.
    for (int j = 0; j < count; ++j)
        first[size_t(j) + 1] += first[size_t(j)];
    std::vector<int> held(static_cast<size_t>(first[size_t(count)]));
    // A separate copy moves forward as elements are stored, while first keeps the starts needed
    // for reading below.
    std::vector<int> fill(first.begin(), first.end() - 1);
    // The marks of the counting pass must go, or a node with a single element would be skipped
    // when the elements are stored.
    std::fill(last_element.begin(), last_element.end(), -1);
    for (int e = 0; e < elements; ++e)
        for (int c = 0; c < corners; ++c)
            if (const int j = corner(e, c); j >= 0 && last_element[size_t(j)] != e) {
                last_element[size_t(j)] = e;
                held[size_t(fill[size_t(j)]++)] = e;
            }
    adjacency_start.assign(size_t(count) + 1, 0);
    adjacency.clear();
    marks own;
    for (int v = 0; v < count; ++v) {
        own.start(count);
        own.take(v);
        adjacency.push_back(v);
        for (int a = first[size_t(v)]; a < first[size_t(v) + 1]; ++a)
            for (int c = 0; c < corners; ++c)
                if (const int j = corner(held[size_t(a)], c); j >= 0 && own.take(j))
                    adjacency.push_back(j);
        adjacency_start[size_t(v) + 1] = int(adjacency.size());
    }
}

void filter_search::tables::make_grid() {
    // Set at the start, so a grid with no usable points is not attempted again. In that case
    // cell_start stays empty, which radius_neighbours tests.
    grid_made = true;
    const vector_field *N = normals_field(master);
    const int blocks = master.blocks_number();
    block_start.assign(size_t(blocks) + 1, 0);
    for (int b = 0; b < blocks; ++b) {
        block_start[size_t(b) + 1] = block_start[size_t(b)];
        // A block without nodes or without normals for them keeps an empty range in block_start.
        if (!covers(N, master, b) || master.nodes[b].size <= 0)
            continue;
        for (int j = 0; j < master.nodes[b].size; ++j) {
            points.push_back(master.nodes[b].data[j]);
            normals.push_back(N->blocks[b].data[j]);
            point_block.push_back(b);
        }
        block_start[size_t(b) + 1] = int(points.size());
    }
    // Nodes off the finite space are never closer than any radius.
    V high;
    bool any = false;
    for (const V &q : points) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            continue;
        if (!any) {
            low = high = q;
            any = true;
        }
        low = V(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = V(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
    if (!any)
        return;
    // A side a little over the radius keeps every node closer than it within
    // the 27 cells around the node's own, whatever the rounding.
    const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    cell = std::fabs(params.radius) * (1 + 1e-6);
    // A radius that gives no usable side is replaced by the longest extent, or by 1 when all
    // points coincide.
    if (!std::isfinite(cell) || cell <= 0 || !std::isfinite(extent))
        cell = std::isfinite(extent) && extent > 0 ? extent : 1;
    // Limits the grid to about two cells a point by doubling the side. For 1000 points over 99.5
    // by 99.5 by 0 with side 1, the grid goes from 100 x 100 to 50 x 50 to 25 x 25 cells, below
    // the limit of 2000.
    const double most = std::max(1.0, 2.0 * double(points.size()));
    for (;;) {
        double total = 1;
        for (int a = 0; a < 3; ++a) {
            const double d = std::floor((along(high, a) - along(low, a)) / cell) + 1;
            // The cap keeps the conversion to an integer in range when the side is tiny against
            // the extent.
            dims[a] = d < 1e9 ? (long long)d : 1000000000LL;
            total *= double(dims[a]);
        }
        if (total <= most)
            break;
        cell *= 2;
    }
    auto flat = [&](const V &q) {
        // x runs fastest, then y, then z. radius_neighbours works out its cell numbers with the
        // same formula, so the two must change together.
        return (cell_of(q.z, 2) * dims[1] + cell_of(q.y, 1)) * dims[0] + cell_of(q.x, 0);
    };
    const size_t cells = size_t(dims[0] * dims[1] * dims[2]);
    cell_start.assign(cells + 1, 0);
    // Nodes with a coordinate that is not finite keep -1 and enter no cell, yet they still have a
    // global index, so node numbers within a block stay aligned.
    std::vector<long long> where(points.size(), -1);
    for (size_t g = 0; g < points.size(); ++g) {
        const V &q = points[g];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            continue;
        where[g] = flat(q);
        ++cell_start[size_t(where[g]) + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        cell_start[c + 1] += cell_start[c];
    cell_points.assign(size_t(cell_start[cells]), 0);
    // Each cell's next free place. Points are stored in rising global order, so every cell's list
    // is sorted.
    std::vector<int> fill(cell_start.begin(), cell_start.end() - 1);
    for (size_t g = 0; g < points.size(); ++g)
        if (where[g] >= 0)
            cell_points[size_t(fill[size_t(where[g])]++)] = int(g);
}

filter_search::filter_search(filter_master &master, const FilterParams &params)
    : t_(std::make_unique<tables>(master, params)) {}

filter_search::~filter_search() = default;

bool filter_search::start_block(int block) {
    tables &t = *t_;
    // Until the mesh is found no block counts as started, so after a false return mesh_neighbours
    // gives empty lists. The lanes share these tables, so no search may be running now.
    t.block = -1;
    t.structured = nullptr;
    t.adjacency_start.clear();
    t.adjacency.clear();
    if (!block_exists(t.master, block))
        return false;
    qor::TopologyBase *mesh = mesh_of(t.master, block);
    if (!mesh)
        return false;
    t.block = block;
    t.count = t.master.nodes[block].size;
    for (tables::lane &l : t.lanes)
        l.walk.prepare(t.master, block, t.params);
    if (qor::StructMesh *s = mesh->as_struct())
        t.structured = s;
    else
        t.index_elements(*mesh);
    return true;
}

void filter_search::set_lanes(int lanes) {
    t_->lanes.resize(size_t(std::max(lanes, 1)));
    // The grid is built here, before several lanes run, because otherwise each of them could find
    // it missing and build it at the same moment.
    if (lanes > 1 && !t_->grid_made && t_->params.acrossBlocks)
        t_->make_grid();
    // Lanes added after start_block have not seen the block yet, so all of them are prepared
    // again.
    if (t_->block >= 0)
        for (tables::lane &l : t_->lanes)
            l.walk.prepare(t_->master, t_->block, t_->params);
}

void filter_search::mesh_neighbours(int node, std::vector<FilterNeighbour> &out, int lane) {
    tables &t = *t_;
    if (t.block < 0) {
        out.clear();
        return;
    }
    t.lanes[size_t(lane)].walk.grow(
        node, [&t](int v, const auto &emit) { t.adjacent(v, emit); }, out);
}

void filter_search::radius_neighbours(int block, int node, std::vector<FilterNeighbour> &out,
                                      int lane) {
    tables &t = *t_;
    out.clear();
    if (!t.grid_made)
        t.make_grid();
    // The block is checked before its number is used as an index. Blocks left out of the grid and
    // a grid without finite points both give an empty list.
    if (!block_exists(t.master, block) || node < 0 || node >= t.master.nodes[block].size ||
        t.block_start[size_t(block) + 1] == t.block_start[size_t(block)] || t.cell_start.empty())
        return;
    const int own = t.block_start[size_t(block)] + node;
    const V p = t.points[size_t(own)], n = t.normals[size_t(own)];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return; // nothing is closer to it than any radius
    const double r2 = t.params.radius * t.params.radius;
    long long lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const long long c = t.cell_of(along(p, a), a);
        // The cells on either side are cut at the grid's edge: with 5 cells on an axis, cell 4
        // looks at 3 and 4.
        lo[a] = std::max(c - 1, 0LL);
        hi[a] = std::min(c + 1, t.dims[a] - 1);
    }
    std::vector<int> &accepted = t.lanes[size_t(lane)].accepted;
    accepted.clear();
    for (long long z = lo[2]; z <= hi[2]; ++z)
        for (long long y = lo[1]; y <= hi[1]; ++y)
            for (long long x = lo[0]; x <= hi[0]; ++x) {
                const size_t c = size_t((z * t.dims[1] + y) * t.dims[0] + x);
                for (int a = t.cell_start[c]; a < t.cell_start[c + 1]; ++a) {
                    const int g = t.cell_points[size_t(a)];
                    if (!t.params.acrossBlocks && t.point_block[size_t(g)] != block)
                        continue;
                    const double d2 = squared_distance(t.points[size_t(g)], p);
                    // Here the node itself is found like any other and has to pass the same test,
                    // unlike in the mesh search. A radius of 0 therefore gives an empty list.
                    if (d2 < r2 && t.normals[size_t(g)].dot(n) >= t.params.cosAngle)
                        accepted.push_back(g);
                }
            }
    // Back into block and node order, as the scan over the blocks finds them.
    std::sort(accepted.begin(), accepted.end());
    for (int g : accepted) {
        const int b = t.point_block[size_t(g)];
        out.push_back({b, g - t.block_start[size_t(b)], squared_distance(t.points[size_t(g)], p)});
    }
    sort_and_cut(out, t.params.maxNeighbours, false);
}

void filter_field(filter_master &master, int functionIndex, const FilterParams &params, int block,
                  const filter_progress &progress) {
    scalar_field *F = function_field(master, functionIndex);
    // A negative block number means every block. An unknown field or block ends the call before
    // any progress is reported.
    if (!F || (block >= 0 && !block_exists(master, block)))
        return;
    const int first = block < 0 ? 0 : block;
    const int end = block < 0 ? master.blocks_number() : block + 1;
    // Nodes of skipped blocks count in both numbers, so the progress still adds up to the total.
    std::int64_t total = 0, done = 0;
    for (int b = first; b < end; ++b)
        total += master.nodes[b].size;
    // Filtering changes no selection flag, so one look serves every block.
    const bool selection = selection_exists(master);
    const flag_field *flags = selection_flags(master);
    auto selected = [&](int b, int j) { return node_selected(flags, b, j); };
    // Each node reads only the values from before its block and writes only
    // its own: the nodes of a block split into chunks that the row workers take.
    constexpr int chunk = 2048;
    const int lanes = algo::detail::row_workers();
    filter_search search(master, params);
    search.set_lanes(lanes);
    std::vector<std::vector<FilterNeighbour>> lists(static_cast<size_t>(lanes));
    std::vector<double> before; // the block's values as they were: only they change
    for (int b = first; b < end; ++b) {
        const int n = master.nodes[b].size;
        // start_block runs only for the mesh search and only when the field covers the block. It
        // has to come before the lanes ask for neighbours.
        if (!covers(F, master, b) || (!params.acrossBlocks && !search.start_block(b))) {
            done += n;
            continue;
        }
        double *f = F->blocks[b].data;
        // Averages read this copy while results go into f, so the outcome does not depend on the
        // order in which workers reach the nodes.
        before.assign(f, f + n);
        auto value = [&](int bb, int j) {
            if (bb == b)
                return before[size_t(j)];
            // Other blocks are read as they stand now: while block 2 is filtered in a run over all
            // blocks, 0 and 1 already hold filtered values and 3 does not.
            if (!F->blocks.has_data(bb) || j >= F->blocks[bb].size)
                return -1e300; // no data there: no value
            return F->blocks[bb].data[j];
        };
        // A node's search visits tens of candidates for each neighbour it keeps.
        const std::int64_t chunk_work =
            std::int64_t(chunk) * 64 * std::max(params.maxNeighbours, 1);
        algo::detail::for_rows(
            (n + chunk - 1) / chunk, chunk_work,
            [&](int lane, int c) {
                std::vector<FilterNeighbour> &list = lists[size_t(lane)];
                const int stop = int(std::min<std::int64_t>(n, (c + 1) * std::int64_t(chunk)));
                for (int i = c * chunk; i < stop; ++i) {
                    // A node without a value stays that way and is not filled in from its
                    // neighbours.
                    if (f[i] <= filter_no_value)
                        continue;
                    if (params.acrossBlocks)
                        search.radius_neighbours(b, i, list, lane);
                    else
                        search.mesh_neighbours(i, list, lane);
                    double v;
                    // With no neighbours, or when average returns false, the node keeps its value.
                    if (!list.empty() && average(params, list, selection, value, selected, v))
                        f[i] = v;
                }
            },
            [&](int c) {
                if (progress)
                    progress(done + std::int64_t(c) * chunk, total);
            });
        done += n;
    }
    if (progress)
        progress(total, total);
}

void find_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            std::vector<FilterNeighbour> &out) {
    scan_neighbours(master, block, node, params, out, false);
}

void grow_filter_neighbours(filter_master &master, int block, int node, const FilterParams &params,
                            const std::vector<std::vector<int>> &adjacency,
                            std::vector<FilterNeighbour> &out) {
    // Uses the same walk as mesh_neighbours but on the caller's lists and with fresh marks for
    // each call. A node beyond the end of adjacency simply has no neighbours.
    ring_walk walk;
    walk.prepare(master, block, params);
    walk.grow(
        node,
        [&adjacency](int v, const auto &emit) {
            if (v >= 0 && size_t(v) < adjacency.size())
                for (int u : adjacency[size_t(v)])
                    emit(u);
        },
        out);
}

void build_node_adjacency(filter_master &master, int block, int node, std::vector<int> &adjacency) {
    // Entries are appended and earlier contents stay, so the caller starts with an empty list. A
    // missing block or mesh adds nothing.
    qor::TopologyBase *t = block_exists(master, block) ? mesh_of(master, block) : nullptr;
    if (!t)
        return;
    if (qor::StructMesh *s = t->as_struct()) {
        window_of(*s, master.nodes[block].size, node, [&](int j) { adjacency.push_back(j); });
        return;
    }
    element_neighbours(*t, master.nodes[block].size, node, adjacency);
}
